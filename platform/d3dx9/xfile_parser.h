// Reader for text DirectX .x files, kept free of any device so it can be
// tested and fuzzed on bytes alone. Parse turns the file into meshes as
// written (polygons, normals, texture coordinates, materials, the frame
// transform each mesh sits under), leaving out meshes without faces;
// Triangulate merges them into one indexed triangle list with its faces
// grouped by material.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9_math.h"

namespace xfile {

// Every material is a subset of its own, which a game draws one by one every
// frame whether faces use it or not; real models have a few dozen. A file
// with more is refused, so what a model costs per frame follows its size.
constexpr size_t kMaxMaterials = 256;
// The longest texture name Windows could open (MAX_PATH less the
// terminating NUL); a longer one is refused with its file.
constexpr size_t kMaxTextureName = 259;

struct Material {
    std::string name;
    float faceColor[4] = {1, 1, 1, 1};  // r, g, b, a
    float power = 0;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    bool hasTexture = false;      // a TextureFilename was given (it may be "")
    std::string textureFilename;  // exactly as written between the quotes
};

// A material read once and shared by every list that names it, so a
// `{ reference }` costs a pointer however long its names are.
using MaterialRef = std::shared_ptr<const Material>;

struct Mesh {
    std::string name;
    std::vector<D3DXVECTOR3> positions;
    // Polygons as a compact list: polygon i uses faceIndices[faceStarts[i] .. faceStarts[i + 1]).
    std::vector<uint32_t> faceStarts{0};
    std::vector<uint32_t> faceIndices;

    bool hasNormals = false;
    std::vector<D3DXVECTOR3> normals;
    std::vector<uint32_t> normalIndices;  // parallel to faceIndices

    bool hasTexcoords = false;
    std::vector<D3DXVECTOR2> texcoords;  // one per position

    bool hasMaterialList = false;
    // As written: one per polygon, or fewer, the last one then standing for
    // every polygon after it (exporters write one index when all share it).
    std::vector<uint32_t> faceMaterials;
    std::vector<MaterialRef> materials;

    D3DXMATRIX transform;  // product of the enclosing frames' matrices, innermost first

    size_t FaceCount() const { return faceStarts.size() - 1; }
    // The material index of polygon `face` (0 when the list gives none).
    uint32_t FaceMaterial(size_t face) const {
        if (faceMaterials.empty()) return 0;
        return face < faceMaterials.size() ? faceMaterials[face] : faceMaterials.back();
    }
};

struct Scene {
    std::vector<Mesh> meshes;
};

// False (with a one-line reason in `error`) for anything that is not a
// well-formed text .x file: binary or compressed files, wrong counts, indices
// out of range, words where numbers belong, unbalanced braces, truncation;
// and for more than kMaxMaterials materials or a texture name longer than
// kMaxTextureName.
bool Parse(const char* data, size_t size, Scene& scene, std::string& error);

struct Vertex {
    D3DXVECTOR3 pos;
    D3DXVECTOR3 normal;
    D3DXVECTOR2 uv;
};

struct TriangleMesh {
    bool hasNormals = false;
    bool hasTexcoords = false;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;       // three per triangle, triangles sorted by attribute
    std::vector<uint32_t> attributes;    // one per triangle: the index of its material
    std::vector<MaterialRef> materials;  // one per attribute id; entries may share one material
};

// Fan-triangulates every polygon, applies each mesh's frame transform, splits
// vertices whose corners carry different normals, and concatenates the meshes'
// material lists (a mesh without one gets a plain white material). False when
// there is nothing to draw or the result is too large to index.
bool Triangulate(const Scene& scene, TriangleMesh& out, std::string& error);

}  // namespace xfile
