/*
 * Exercises the text .x reader in two stages. xfile::Parse fills a Scene with meshes: positions,
 * flat polygon corner indices, optional normals, texture coordinates and a material list of shared
 * material pointers, and each mesh's accumulated frame transform. xfile::Triangulate then reads
 * only that Scene and merges every mesh into one TriangleMesh. Polygons are fanned into triangles,
 * faces are grouped by material, and each triangle carries one attribute that indexes the
 * concatenated material list. Either step returns false on bad input and writes a message naming
 * the offending token and line into the error string.
 */
#include "platform/d3dx9/xfile_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const char* kHeader = "xof 0303txt 0032\n";

// A unit quad in the z = 0 plane, split into two triangles with one material
// each, with normals, texture coordinates and a texture on the second material.
const char* kTwoMaterialQuad = R"(xof 0303txt 0032
// a comment
# another comment
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
Header { 1; 0; 1; }
Mesh Quad {
 4;
 0.0;0.0;0.0;,
 1.0;0.0;0.0;,
 1.0;1.0;0.0;,
 0.0;1.0;0.0;;
 2;
 3;0,2,1;,
 3;0,3,2;;
 MeshNormals {
  1;
  0.0;0.0;-1.0;;
  2;
  3;0,0,0;,
  3;0,0,0;;
 }
 MeshTextureCoords {
  4;
  0.0;1.0;,
  1.0;1.0;,
  1.0;0.0;,
  0.0;0.0;;
 }
 VertexDuplicationIndices {
  4; 4; 0, 1, 2, 3;
 }
 MeshMaterialList {
  2;
  2;
  1,
  0;;
  Material Red {
   1.0;0.0;0.0;1.0;;
   5.0;
   0.5;0.5;0.5;;
   0.0;0.1;0.0;;
  }
  Material {
   0.0;0.0;1.0;0.5;;
   0.0;
   0.0;0.0;0.0;;
   0.0;0.0;0.0;;
   TextureFilename { "data/TEXTURE/tex.png"; }
  }
 }
}
)";

// Stops at the first failing step, so `error` holds that step's message and `out` is written only
// when Parse succeeded.
bool ParseAndTriangulate(const std::string& text, xfile::TriangleMesh& out, std::string& error) {
    xfile::Scene scene;
    if (!xfile::Parse(text.data(), text.size(), scene, error)) return false;
    return xfile::Triangulate(scene, out, error);
}

// The sample also carries comments of both styles, a template declaration, a Header object and
// VertexDuplicationIndices; the test passes only if Parse reads past all of them without
// disturbing the mesh.
TEST(XFileParser, ReadsMeshNormalsTexcoordsAndMaterials) {
    std::string text = kTwoMaterialQuad, error;
    xfile::Scene scene;
    ASSERT_TRUE(xfile::Parse(text.data(), text.size(), scene, error)) << error;
    ASSERT_EQ(scene.meshes.size(), 1u);
    const xfile::Mesh& m = scene.meshes[0];
    EXPECT_EQ(m.name, "Quad");
    ASSERT_EQ(m.positions.size(), 4u);
    // Position 2 is the third vertex written, "1.0;1.0;0.0;".
    EXPECT_EQ(m.positions[2], D3DXVECTOR3(1, 1, 0));
    ASSERT_EQ(m.FaceCount(), 2u);
    // Corner indices are stored flat, without the per-face corner counts: "3;0,2,1;" and
    // "3;0,3,2;" become {0,2,1,0,3,2}, while FaceCount still reports 2.
    EXPECT_EQ(m.faceIndices, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_TRUE(m.hasNormals);
    EXPECT_TRUE(m.hasTexcoords);
    EXPECT_EQ(m.texcoords[3], D3DXVECTOR2(0, 0));
    ASSERT_TRUE(m.hasMaterialList);
    // Parse keeps faceMaterials exactly as written; no grouping happens until Triangulate.
    EXPECT_EQ(m.faceMaterials, (std::vector<uint32_t>{1, 0}));
    ASSERT_EQ(m.materials.size(), 2u);
    // Materials are held by pointer; only the first one in the sample is named, "Red".
    EXPECT_EQ(m.materials[0]->name, "Red");
    EXPECT_FLOAT_EQ(m.materials[0]->faceColor[0], 1.0f);
    EXPECT_FLOAT_EQ(m.materials[0]->power, 5.0f);
    // A material reads face colour RGBA, then power, then specular RGB, then emissive RGB, so
    // "0.0;0.1;0.0;;" puts 0.1 in emissive[1].
    EXPECT_FLOAT_EQ(m.materials[0]->emissive[1], 0.1f);
    EXPECT_FALSE(m.materials[0]->hasTexture);
    // Only the second material has a TextureFilename block, so only it sets hasTexture.
    EXPECT_TRUE(m.materials[1]->hasTexture);
    EXPECT_EQ(m.materials[1]->textureFilename, "data/TEXTURE/tex.png");
    // The fourth face-colour value, the alpha, is read as well: 0.5 here.
    EXPECT_FLOAT_EQ(m.materials[1]->faceColor[3], 0.5f);
}

// Same sample, now through Triangulate, to see faces reordered by material.
TEST(XFileParser, TriangulationGroupsFacesByMaterial) {
    xfile::TriangleMesh tm;
    std::string error;
    ASSERT_TRUE(ParseAndTriangulate(kTwoMaterialQuad, tm, error)) << error;
    EXPECT_TRUE(tm.hasNormals);
    EXPECT_TRUE(tm.hasTexcoords);
    ASSERT_EQ(tm.materials.size(), 2u);
    // The second face (material 0) comes first after grouping.
    EXPECT_EQ(tm.attributes, (std::vector<uint32_t>{0, 1}));
    // Face 1 (corners 0,3,2) has material 0, so it moves ahead of face 0 (corners 0,2,1, material
    // 1); each keeps its own corner order.
    EXPECT_EQ(tm.indices, (std::vector<uint32_t>{0, 3, 2, 0, 2, 1}));
    ASSERT_EQ(tm.vertices.size(), 4u);  // one normal for all corners: nothing split
    // Every corner points at normal 0, so all four vertices take (0,0,-1) and vertex order is
    // unchanged.
    EXPECT_EQ(tm.vertices[1].normal, D3DXVECTOR3(0, 0, -1));
    // Vertex 1 takes texture coordinate 1, written as "1.0;1.0;".
    EXPECT_EQ(tm.vertices[1].uv, D3DXVECTOR2(1, 1));
}

// One face with five corners and no normals, texture coordinates or material list.
TEST(XFileParser, PolygonsAreFanTriangulatedKeepingWinding) {
    std::string text =
        std::string(kHeader) + "Mesh { 5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;; 1; 5; 0,1,2,3,4;; }";
    xfile::TriangleMesh tm;
    std::string error;
    ASSERT_TRUE(ParseAndTriangulate(text, tm, error)) << error;
    // The fan is anchored on the first corner: five corners give three triangles, (0,1,2),
    // (0,2,3), (0,3,4).
    EXPECT_EQ(tm.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4}));
    EXPECT_FALSE(tm.hasNormals);
    EXPECT_FALSE(tm.hasTexcoords);
    // No material list: one plain material that every face uses.
    ASSERT_EQ(tm.materials.size(), 1u);
    EXPECT_FALSE(tm.materials[0]->hasTexture);
    EXPECT_EQ(tm.attributes, (std::vector<uint32_t>{0, 0, 0}));
}

// Tests that a position used with two different normal values becomes two output vertices.
TEST(XFileParser, CornersWithDifferentNormalsSplitTheirVertex) {
    // Two triangles share the edge 0-2 but have their own face normals.
    std::string text = std::string(kHeader) + R"(
Mesh {
 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;1;;
 2; 3;0,2,1;, 3;0,3,2;;
 MeshNormals {
  4; 0;0;-1;, 0;0;-1;, 1;0;0;, 0;1;0;;
  2; 3;0,1,0;, 3;2,2,2;;
 }
}
)";
    xfile::TriangleMesh tm;
    std::string error;
    ASSERT_TRUE(ParseAndTriangulate(text, tm, error)) << error;
    // Normals 0 and 1 are equal in value; 2 differs, so vertices 0 and 2 are copied once.
    ASSERT_EQ(tm.vertices.size(), 6u);
    // Face 0 uses normals 0,1,0, all (0,0,-1), for vertices 0,2,1, which keep their slots. Face 1
    // uses normal 2, (1,0,0). Vertex 0 already holds -z, so it is copied as 4. Vertex 3 is used
    // for the first time and keeps slot 3. Vertex 2 is copied as 5. That gives indices
    // {0,2,1,4,3,5}.
    EXPECT_EQ(tm.indices, (std::vector<uint32_t>{0, 2, 1, 4, 3, 5}));
    EXPECT_EQ(tm.vertices[0].normal, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(tm.vertices[4].pos, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(tm.vertices[4].normal, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(tm.vertices[5].pos, D3DXVECTOR3(1, 1, 0));
    EXPECT_EQ(tm.vertices[3].normal, D3DXVECTOR3(1, 0, 0));
}

TEST(XFileParser, MeshesInsideFramesTakeTheAccumulatedTransform) {
    // Outer frame: translate by (10, 0, 0). Inner frame: scale by 2, with its
    // matrix written after its mesh. Row vectors: inner applies first.
    std::string text = std::string(kHeader) + R"(
Frame Outer {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
 Frame Inner {
  Mesh Tri {
   3; 1;0;0;, 0;1;0;, 0;0;1;;
   1; 3;0,1,2;;
   MeshNormals { 1; 1;0;0;; 1; 3;0,0,0;; }
  }
  FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }
 }
}
Mesh Loose {
 3; 1;0;0;, 0;1;0;, 0;0;1;;
 1; 3;0,1,2;;
}
)";
    xfile::Scene scene;
    std::string error;
    ASSERT_TRUE(xfile::Parse(text.data(), text.size(), scene, error)) << error;
    ASSERT_EQ(scene.meshes.size(), 2u);
    // Inner scale times outer translation gives a diagonal of 2 and a translation row of (10,0,0);
    // the inner matrix counts even though it is written after the mesh.
    EXPECT_FLOAT_EQ(scene.meshes[0].transform._11, 2);
    EXPECT_FLOAT_EQ(scene.meshes[0].transform._41, 10);
    // A mesh outside any frame keeps the identity transform.
    EXPECT_TRUE(D3DXMatrixIsIdentity(&scene.meshes[1].transform));

    xfile::TriangleMesh tm;
    ASSERT_TRUE(xfile::Triangulate(scene, tm, error)) << error;
    ASSERT_EQ(tm.vertices.size(), 6u);
    // Tri's (1,0,0) is scaled to (2,0,0), then moved to (12,0,0); (0,1,0) becomes (0,2,0), then
    // (10,2,0).
    EXPECT_EQ(tm.vertices[0].pos, D3DXVECTOR3(12, 0, 0));
    EXPECT_EQ(tm.vertices[1].pos, D3DXVECTOR3(10, 2, 0));
    EXPECT_EQ(tm.vertices[3].pos, D3DXVECTOR3(1, 0, 0));  // the loose mesh is not moved
    // Normals stay unit length under the scale.
    EXPECT_NEAR(tm.vertices[0].normal.x, 1.0f, 1e-6f);
    // Merged: two meshes, two default materials, one triangle each.
    EXPECT_EQ(tm.materials.size(), 2u);
    // The loose mesh's indices are offset by the three vertices already emitted for Tri.
    EXPECT_EQ(tm.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    // The loose mesh has no normals of its own, so it gets computed ones: (1,0,0),(0,1,0),(0,0,1) face.
    const float k = 1.0f / std::sqrt(3.0f);
    // The corners lie on the plane x+y+z=1, so the computed face normal is (1,1,1) normalized,
    // each component 1/√3 ≈ 0.577.
    EXPECT_NEAR(tm.vertices[4].normal.x, k, 1e-6f);
    EXPECT_NEAR(tm.vertices[4].normal.y, k, 1e-6f);
    EXPECT_NEAR(tm.vertices[4].normal.z, k, 1e-6f);
}

// One named material is referenced from two lists, and a list gives fewer face indices than faces.
TEST(XFileParser, MaterialReferencesAndSingleFaceIndex) {
    std::string text = std::string(kHeader) + R"(
Material Shared { 0.0;1.0;0.0;1.0;; 2.0; 0;0;0;; 0;0;0;; TextureFilename { ""; } }
Mesh A {
 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;;
 2; 3;0,1,2;, 3;0,2,3;;
 MeshMaterialList { 1; 1; 0;; { Shared } }
}
Mesh B {
 3; 0;0;0;, 1;0;0;, 1;1;0;;
 1; 3;0,1,2;;
 MeshMaterialList { 2; 1; 1;; {Shared} Material Own { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "a b\\c.jpg"; } } }
}
)";
    xfile::TriangleMesh tm;
    std::string error;
    // In A's list the only index, 0, also stands for A's second face. B's face index 1 selects
    // Own, which lands at 2 after A's one material and B's Shared.
    ASSERT_TRUE(ParseAndTriangulate(text, tm, error)) << error;
    // Material lists are concatenated: A's one, then B's two.
    ASSERT_EQ(tm.materials.size(), 3u);
    EXPECT_EQ(tm.materials[0]->name, "Shared");
    // A TextureFilename block sets hasTexture whatever name it holds.
    EXPECT_TRUE(tm.materials[0]->hasTexture);
    EXPECT_EQ(tm.materials[0]->textureFilename, "");
    EXPECT_EQ(tm.materials[1]->name, "Shared");
    // No escape processing: the two backslashes written in the file stay two.
    EXPECT_EQ(tm.materials[2]->textureFilename, "a b\\\\c.jpg");  // exactly as written
    // A's two faces both use its material 0 (one index given for two faces); B's face uses its material 1.
    EXPECT_EQ(tm.attributes, (std::vector<uint32_t>{0, 0, 2}));
}

// The header is checked for both version and float size: 0302 with 64-bit floats is read, while
// any format field other than "txt " is refused.
TEST(XFileParser, AcceptsVersion0302AndRejectsBinaryAndCompressed) {
    std::string body = "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }";
    xfile::TriangleMesh tm;
    std::string error;
    EXPECT_TRUE(ParseAndTriangulate("xof 0302txt 0064\n" + body, tm, error)) << error;
    // Each header is glued straight onto the body with no newline, so only the format field
    // decides the outcome.
    for (const char* header : {"xof 0303bin 0032", "xof 0303tzip0032", "xof 0303bzip0032"}) {
        EXPECT_FALSE(ParseAndTriangulate(std::string(header) + body, tm, error)) << header;
        EXPECT_NE(error.find("not supported"), std::string::npos) << error;
    }
}

// Meshes without faces are dropped before any count or material is taken from them.
TEST(XFileParser, MeshesWithoutFacesKeepNothingAndMakeNoMaterial) {
    const std::string material = "Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }";
    const std::string text =
        std::string(kHeader) + "Mesh Empty { 0;; 0;; }\n" +
        "Frame F { Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 0;; MeshMaterialList { 2; 0;; " + material + material +
        " } } }\n" +
        "Mesh Tri { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; "
        "Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } } }\n" +
        "Mesh { 0;; 0;; }\n";
    xfile::Scene scene;
    std::string error;
    ASSERT_TRUE(xfile::Parse(text.data(), text.size(), scene, error)) << error;
    // Only Tri survives, so an empty mesh is fine as long as another mesh has faces; the "empty
    // mesh" case below fails because nothing is left.
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].name, "Tri");
    xfile::TriangleMesh tm;
    ASSERT_TRUE(xfile::Triangulate(scene, tm, error)) << error;
    // Tri's red material is the only material left.
    ASSERT_EQ(tm.materials.size(), 1u);
    EXPECT_EQ(tm.materials[0]->faceColor[0], 1.0f);
    EXPECT_EQ(tm.attributes, std::vector<uint32_t>{0});
}

// Each material is a subset of its own, drawn every frame: a file may make at most
// kMaxMaterials of them, in one list or over many meshes.
TEST(XFileParser, MaterialCountIsBounded) {
    // Each mesh without a material list counts as one default material, so meshes(n) makes n
    // materials.
    const int limit = (int)xfile::kMaxMaterials;
    const std::string tri = "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }\n";
    const auto meshes = [&](int n) {
        std::string text = kHeader;
        for (int i = 0; i < n; ++i) text += tri;
        return text;
    };
    // One mesh whose list declares n materials and gives n references to the top-level M; its
    // single face uses index 0.
    const auto list = [](int n) {
        std::string text = std::string(kHeader) + "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n" +
                           "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; MeshMaterialList { " +
                           std::to_string(n) + "; 1; 0;;";
        for (int i = 0; i < n; ++i) text += " {M}";
        return text + " } }";
    };
    xfile::Scene scene;
    std::string error;
    std::string text = meshes(limit);
    EXPECT_TRUE(xfile::Parse(text.data(), text.size(), scene, error)) << error;
    text = list(limit);
    EXPECT_TRUE(xfile::Parse(text.data(), text.size(), scene, error)) << error;
    text = meshes(limit + 1);
    // limit + 1 separate meshes exceed the bound even though no single list does; rfind(…, 0) == 0
    // checks that the message starts with the given text.
    EXPECT_FALSE(xfile::Parse(text.data(), text.size(), scene, error));
    EXPECT_EQ(error.rfind("the meshes have more than " + std::to_string(limit) + " materials", 0), 0u)
        << error;
    // A failed Parse leaves the scene empty, even though this Scene object still held the earlier
    // successful result.
    EXPECT_TRUE(scene.meshes.empty());
    text = list(65536);
    EXPECT_FALSE(xfile::Parse(text.data(), text.size(), scene, error));
    // The error quotes the count as declared in the list.
    EXPECT_EQ(error.rfind("material count 65536 is more than " + std::to_string(limit), 0), 0u) << error;
}

// A texture name Windows could open (MAX_PATH less its NUL) is kept; a longer
// one refuses the file, however the name would be shared.
TEST(XFileParser, TextureNamesNoLongerThanWindowsAllows) {
    // The material is defined once with a name of nameChars 'a's and referenced twice by one mesh.
    const auto model = [](size_t nameChars) {
        const std::string name(nameChars, 'a');
        return std::string(kHeader) + "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" +
               name +
               "\"; } }\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; MeshMaterialList { 2; 1; 0;; {M} {M} "
               "} }";
    };
    xfile::Scene scene;
    // kMaxTextureName characters exactly, which the expected message puts at 259.
    std::string error, text = model(xfile::kMaxTextureName);
    ASSERT_TRUE(xfile::Parse(text.data(), text.size(), scene, error)) << error;
    // Both entries are the one material read.
    EXPECT_EQ(scene.meshes[0].materials[0], scene.meshes[0].materials[1]);
    EXPECT_EQ(scene.meshes[0].materials[0]->textureFilename.size(), xfile::kMaxTextureName);
    text = model(xfile::kMaxTextureName + 1);
    EXPECT_FALSE(xfile::Parse(text.data(), text.size(), scene, error));
    EXPECT_EQ(error, "texture file name of 260 characters is longer than Windows allows (259) (line 2)");
}

// A material list keeps the indices written; the last stands for the faces
// after it, and a later list of the mesh replaces an earlier one.
TEST(XFileParser, MaterialListsKeepTheIndicesWritten) {
    const std::string material = "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }";
    // Four faces. The first list (one material, index 0) is followed by a second list with three
    // materials and indices {2,1}.
    const std::string text = std::string(kHeader) +
                             "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 4; 3;0,1,2;, 3;0,1,2;, 3;0,1,2;, 3;0,1,2;;\n"
                             " MeshMaterialList { 1; 1; 0;; " +
                             material +
                             " }\n"
                             " MeshMaterialList { 3; 2; 2, 1;; " +
                             material + material + material + " } }";
    xfile::Scene scene;
    std::string error;
    ASSERT_TRUE(xfile::Parse(text.data(), text.size(), scene, error)) << error;
    const xfile::Mesh& m = scene.meshes[0];
    // Only the second list survives, and its two indices are not padded out to four faces.
    EXPECT_EQ(m.faceMaterials, (std::vector<uint32_t>{2, 1}));
    // The first list's material is discarded along with its indices.
    EXPECT_EQ(m.materials.size(), 3u);
    xfile::TriangleMesh tm;
    ASSERT_TRUE(xfile::Triangulate(scene, tm, error)) << error;
    // Per face: 2, 1, then 1 and 1 from the last index, giving {2,1,1,1}. Grouping by material
    // puts the three 1s first.
    EXPECT_EQ(tm.attributes, (std::vector<uint32_t>{1, 1, 1, 2}));
}

// A named input that must fail; the name labels each failing expectation.
struct Malformed {
    const char* name;
    std::string text;
};

// Opens `depth` frames after the header and closes none.
std::string Deep(int depth) {
    std::string s = kHeader;
    for (int i = 0; i < depth; ++i) s += "Frame {";
    return s;
}

// Every case must fail through ParseAndTriangulate, covering the header, number syntax and range,
// counts, references, nesting and truncation.
TEST(XFileParser, MalformedInputsFailCleanly) {
    const std::string h = kHeader;
    const std::string tri = "3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;;";
    const std::vector<Malformed> cases = {
        {"empty", ""},
        {"not an x file", "hello world, this is not a model"},
        {"short header", "xof 0303"},
        {"unknown version", "xof 0201txt 0032 Mesh { " + tri + " }"},
        {"unknown float size", "xof 0303txt 0016 Mesh { " + tri + " }"},
        {"no faces", h},
        {"empty mesh", h + "Mesh { 0;; 0;; }"},
        {"fewer vertices than counted", h + "Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"vertex index out of range", h + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,3;; }"},
        {"word where a number belongs", h + "Mesh { 3; 0;0;0;, abc;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"number with junk", h + "Mesh { 3; 0;0;0;, 1x;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"not a number", h + "Mesh { 3; 0;0;0;, nan;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"number out of range", h + "Mesh { 3; 0;0;0;, 1e999;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"negative count", h + "Mesh { -3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"fractional count", h + "Mesh { 3.5; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }"},
        {"huge vertex count", h + "Mesh { 4294967295; 0;0;0;; 1; 3;0,1,2;; }"},
        {"huge face count", h + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 2000000000; 3;0,1,2;; }"},
        {"huge corner count", h + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 4000000000;0,1,2;; }"},
        {"face with two corners", h + "Mesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 2;0,1;; }"},
        {"missing closing brace", h + "Mesh { " + tri},
        {"missing frame brace", h + "Frame F { Mesh { " + tri + " }"},
        {"stray closing brace", h + "Mesh { " + tri + " } }"},
        {"truncated in numbers", h + "Mesh { 3; 0;0;0;, 1;0;"},
        {"truncated in a template", h + "template Foo { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> DWORD x;"},
        {"truncated in an unknown object", h + "Mesh { " + tri + " Unknown { { }"},
        {"unterminated guid", h + "template Foo { <3D82AB5E"},
        {"stray angle bracket", h + "Mesh { " + tri + " > }"},
        {"normal face count mismatch",
         h + "Mesh { " + tri + " MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }"},
        {"normal face corner mismatch", h + "Mesh { " + tri + " MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }"},
        {"normal index out of range", h + "Mesh { " + tri + " MeshNormals { 1; 0;0;1;; 1; 3;0,1,0;; } }"},
        {"texcoord count mismatch", h + "Mesh { " + tri + " MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
        {"material index out of range",
         h + "Mesh { " + tri + " MeshMaterialList { 1; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"more face indices than faces",
         h + "Mesh { " + tri +
             " MeshMaterialList { 1; 2; 0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"fewer materials than counted",
         h + "Mesh { " + tri + " MeshMaterialList { 2; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
        {"unknown material reference", h + "Mesh { " + tri + " MeshMaterialList { 1; 1; 0;; { Nowhere } } }"},
        {"material missing numbers",
         h + "Mesh { " + tri + " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; } } }"},
        {"texture name not quoted", h + "Mesh { " + tri +
                                        " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; "
                                        "0;0;0;; TextureFilename { a.png; } } } }"},
        {"unterminated texture name", h + "Mesh { " + tri +
                                          " MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; "
                                          "0;0;0;; TextureFilename { \"a.png; } } } }"},
        {"short frame matrix",
         h + "Frame { FrameTransformMatrix { 1,0,0,0, 0,1,0,0; } Mesh { " + tri + " } }"},
        {"frames nested too deeply", Deep(100000)},
    };
    // A fresh TriangleMesh per case shows that a failure yields a message and leaves no indices
    // behind.
    for (const Malformed& c : cases) {
        xfile::TriangleMesh tm;
        std::string error;
        EXPECT_FALSE(ParseAndTriangulate(c.text, tm, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(tm.indices.empty()) << c.name;
    }
}

TEST(XFileParser, ErrorsNameTheLine) {
    std::string text =
        std::string(kHeader) + "Mesh {\n 3;\n 0;0;0;,\n 1;zz;0;,\n 1;1;0;;\n 1; 3;0,1,2;;\n}\n";
    xfile::Scene scene;
    std::string error;
    ASSERT_FALSE(xfile::Parse(text.data(), text.size(), scene, error));
    // The bad token appears in single quotes.
    EXPECT_NE(error.find("'zz'"), std::string::npos) << error;
    EXPECT_NE(error.find("line 5"), std::string::npos) << error;
}

}  // namespace
