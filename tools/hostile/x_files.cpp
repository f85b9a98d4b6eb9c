/*
 * Builds text-format DirectX .x models as strings. Each X* function repeats one thing many times
 * in a small file: a material reference, a spelling of a texture name, a face, a nesting of
 * frames, a polygon corner or a normal. XOrdinaryModel writes a textured grid laid out as an
 * exporter lays it out. The shared header, three-vertex list and plain material, with SameFaces
 * and Appendf, build every file. XClasses sizes each kind near a byte count by dividing it by
 * about the size of the unit that kind repeats.
 */
#include "tools/hostile/x_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "tools/hostile/hostile_common.h"

namespace hostile {

namespace {

const char kHeader[] = "xof 0303txt 0032\n";
const char kTriangleData[] = "3; 0;0;0;, 0;1;0;, 1;0;0;;\n";
const char kPlainMaterial[] = "1.0;1.0;1.0;1.0;; 5.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;";

// `count` triangles over the three vertices: "count; 3;0,1,2;, ... 3;0,1,2;;".
std::string SameFaces(size_t count) {
    // Count must be at least 1: count - 1 faces end in ',' and the last is written apart so the
    // list closes with ";;".
    return std::to_string(count) + ";\n" + Repeat("3;0,1,2;,", count - 1) + "3;0,1,2;;\n";
}

// The format attribute lets the compiler check the arguments against the format string.
void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Output longer than 255 characters is cut to fit `line`, and a negative result from vsnprintf
    // appends nothing.
    if (n > 0) out.append(line, std::min((size_t)n, sizeof line - 1));
}

// An n x n grid of quads written as an exporter writes it.
std::string Grid(int n) {
    // There are n + 1 corners along each edge: for n = 2 that is 9 corners and 4 quads.
    const int side = n + 1, corners = side * side, quads = n * n;
    std::string s = kHeader;
    s += "Frame Ground {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n Mesh Grid {\n";
    Appendf(s, "  %d;\n", corners);
    // Corner i lies at column i % side and row i / side, its height rising 0.05 per row, so the
    // ground is a gentle slope.
    for (int i = 0; i < corners; ++i)
        Appendf(s, "  %.6f;%.6f;%.6f;%s\n", (double)(i % side), 0.05 * (i / side), (double)(i / side),
                i + 1 < corners ? "," : ";");
    const auto faces = [&] {
        Appendf(s, "  %d;\n", quads);
        for (int q = 0; q < quads; ++q) {
            // Quad q sits at row q / n and column q % n, with a its first corner: for n = 2, q = 3
            // gives a = 4 and the face 4,7,8,5.
            const int a = q / n * side + q % n;
            Appendf(s, "  4;%d,%d,%d,%d;%s\n", a, a + side, a + side + 1, a + 1, q + 1 < quads ? "," : ";");
        }
    };
    faces();
    Appendf(s, "  MeshNormals {\n  %d;\n", corners);
    // Every normal is (0, 1, -0.05) normalized, which is perpendicular to the slope.
    for (int i = 0; i < corners; ++i)
        Appendf(s, "  0.000000;0.998752;-0.049938;%s\n", i + 1 < corners ? "," : ";");
    // The normals' face list repeats the mesh's indices, because corner i has normal i.
    faces();
    Appendf(s, "  }\n  MeshTextureCoords {\n  %d;\n", corners);
    for (int i = 0; i < corners; ++i)
        Appendf(s, "  %.6f;%.6f;%s\n", (double)(i % side) / n, (double)(i / side) / n,
                i + 1 < corners ? "," : ";");
    Appendf(s, "  }\n  MeshMaterialList {\n  2;\n  %d;\n", quads);
    // Material (row + column) & 1 lays the two materials out as a checkerboard: for n = 2, quads 0
    // to 3 get 0,1,1,0.
    for (int q = 0; q < quads; ++q) Appendf(s, "  %d%s\n", (q + q / n) & 1, q + 1 < quads ? "," : ";");
    s += "  Material Grass { 0.8;0.8;0.8;1.0;; 8.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;; TextureFilename { "
         "\"data/TEXTURE/kusa.jpg\"; } }\n"
         "  Material Moss { 0.3;0.6;0.3;1.0;; 8.0; 0.2;0.2;0.2;; 0.0;0.0;0.0;; }\n  }\n }\n}\n";
    return s;
}

}  // namespace

std::string XMaterialReferences(const std::string& materialName, const std::string& texture,
                                size_t references) {
    std::string s = kHeader;
    s += "Material " + materialName + " { " + kPlainMaterial;
    if (!texture.empty()) s += " TextureFilename { \"" + texture + "\"; }";
    s += " }\nMesh {\n";
    s += kTriangleData;
    // The single face uses index 0, but the list declares `references` materials, each a {name}
    // reference to the one material above, so all of them reach the same texture.
    s += "1; 3;0,1,2;;\nMeshMaterialList { " + std::to_string(references) + "; 1; 0;;\n";
    s += Repeat("{" + materialName + "}\n", references);
    s += "} }\n";
    return s;
}

std::string XTextureSpellings(const std::string& texture, size_t materials) {
    std::string s = kHeader;
    s += "Mesh {\n";
    s += kTriangleData;
    s += "1; 3;0,1,2;;\nMeshMaterialList { " + std::to_string(materials) + "; 1; 0;;\n";
    for (size_t i = 0; i < materials; ++i) {
        std::string name = texture;
        // Bit k of i / 3 flips the case of the k-th letter, and i % 3 picks the prefix: i = 7
        // gives "./" with the second letter flipped. Past 3 * 2^letters materials the spellings
        // repeat.
        size_t bits = i / 3;
        for (char& c : name) {
            // Non-letters take no bit, so the bits are spent on letters only.
            if (!std::isalpha((unsigned char)c)) continue;
            if (bits & 1) c = (char)(std::isupper((unsigned char)c) ? std::tolower(c) : std::toupper(c));
            bits >>= 1;
        }
        const char* const prefixes[] = {"", "./", ".\\"};
        s += std::string("Material { ") + kPlainMaterial + " TextureFilename { \"" + prefixes[i % 3] + name +
             "\"; } }\n";
    }
    s += "} }\n";
    return s;
}

std::string XLongName(const std::string& folder, size_t chars) {
    // The a's fill whatever the folder, '/' and ".png" leave, so the name is `chars` long:
    // "data/TEXTURE" with chars = 100 gives 83 a's. If chars is too small, the name gets a single
    // 'a'.
    const size_t fixed = folder.size() + 1 + 4;
    return folder + "/" + std::string(chars > fixed ? chars - fixed : 1, 'a') + ".png";
}

std::string XRepeatedMaterialLists(size_t faces, size_t lists) {
    std::string s = kHeader;
    s += std::string("Material M { ") + kPlainMaterial + " }\nMesh {\n" + kTriangleData + SameFaces(faces);
    // A mesh of `faces` identical triangles is followed by `lists` lists, each holding one face
    // index and one reference to M.
    s += Repeat("MeshMaterialList{1;1;0;;{M}}\n", lists);
    s += "}\n";
    return s;
}

std::string XManyMeshes(size_t meshes) {
    return kHeader + Repeat("Mesh{3;0;0;0;,0;1;0;,1;0;0;;1;3;0,1,2;;}\n", meshes);
}

std::string XNestedFrames(size_t depth, size_t groups) {
    const std::string open =
        "Frame{FrameTransformMatrix{1,0,0,0,0,1,0,0,0,0,1,0,0,0.5,0,1;;}"
        "Mesh{3;0;0;0;,0;1;0;,1;0;0;;1;3;0,1,2;;}\n";
    // Each group opens `depth` frames, each with a transform and a triangle inside the one before,
    // then closes them all. The innermost mesh therefore lies `depth` frames deep.
    return kHeader + Repeat(Repeat(open, depth) + std::string(depth, '}') + "\n", groups);
}

std::string XFanPolygon(size_t corners) {
    std::string s = kHeader;
    s += std::string("Mesh {\n") + kTriangleData + "1; " + std::to_string(corners) + "; 0";
    // One face takes `corners` indices over three vertices, 0 and then 1,2,1,2 in turn: corners =
    // 5 writes "5; 0,1,2,1,2".
    for (size_t i = 1; i < corners; ++i) s += i & 1 ? ",1" : ",2";
    s += ";;\n}\n";
    return s;
}

std::string XSplitNormals(size_t faces) {
    std::string s = kHeader;
    s += std::string("Mesh {\n") + kTriangleData + SameFaces(faces);
    s += "MeshNormals {\n" + std::to_string(faces * 3) + ";\n";
    // Normal i is (0, 1, i), so all normals differ. Face f takes normals 3f to 3f + 2, so no two
    // corners share a normal.
    for (size_t i = 0; i < faces * 3; ++i) Appendf(s, "0;1;%zu;%s", i, i + 1 < faces * 3 ? "," : ";\n");
    s += std::to_string(faces) + ";\n";
    for (size_t f = 0; f < faces; ++f)
        Appendf(s, "3;%zu,%zu,%zu;%s", 3 * f, 3 * f + 1, 3 * f + 2, f + 1 < faces ? "," : ";\n");
    s += "}\n}\n";
    return s;
}

std::string XUsedMaterials(size_t materials) {
    std::string s = kHeader;
    s += std::string("Mesh {\n") + kTriangleData + SameFaces(materials);
    s += "MeshMaterialList {\n" + std::to_string(materials) + ";\n" + std::to_string(materials) + ";\n";
    // Face i uses material i, so every material is in use.
    for (size_t i = 0; i < materials; ++i) Appendf(s, "%zu%s", i, i + 1 < materials ? "," : ";;\n");
    for (size_t i = 0; i < materials; ++i)
        Appendf(s, "Material{%.3f;0.5;0.5;1;;0;0;0;0;;0;0;0;;}\n", (double)(i % 1000) / 1000);
    s += "}\n}\n";
    return s;
}

std::string XOrdinaryModel(size_t bytes) {
    // Bytes per quad from a small grid, then the side that makes about `bytes`.
    const int probe = 16;
    // This measures bytes per quad on a 16 x 16 grid. At 150 bytes a quad, bytes = 1,500,000 would
    // give n = 100.
    const double perQuad = (double)Grid(probe).size() / (probe * probe);
    const int n = std::max(1, (int)std::lround(std::sqrt((double)bytes / perQuad)));
    return Grid(n);
}

std::vector<XFileClass> XClasses(size_t bytes) {
    // At 4,096 bytes the smallest divided count, bytes / 62, is still 66.
    bytes = std::max<size_t>(bytes, 4096);
    // The name takes up to a quarter of the bytes, and 4-byte "{M}\n" references fill the rest:
    // 4,096 bytes gives a 1,024-character name and 768 references.
    const size_t nameChars = std::min<size_t>(20000, bytes / 4);
    std::vector<XFileClass> out;
    out.push_back({"texture_references",
                   XMaterialReferences("M", XLongName("data/TEXTURE", nameChars), (bytes - nameChars) / 4)});
    out.push_back({"missing_texture", XMaterialReferences("M", "data/TEXTURE/none.png", bytes / 4)});
    // Half the bytes go to 9-byte faces and half to 29-byte material lists.
    out.push_back({"repeated_material_lists", XRepeatedMaterialLists(bytes / 2 / 9, bytes / 2 / 29)});
    out.push_back({"many_meshes", XManyMeshes(bytes / 42)});
    out.push_back({"nested_frames", XNestedFrames(64, std::max<size_t>(1, bytes / (64 * 107)))});
    out.push_back({"fan_polygon", XFanPolygon(bytes / 2)});
    out.push_back({"split_normals", XSplitNormals(bytes / 62)});
    out.push_back({"used_materials", XUsedMaterials(bytes / 58)});
    return out;
}

}  // namespace hostile
