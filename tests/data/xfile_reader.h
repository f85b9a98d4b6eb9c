// A strict reader of the text .x files under data/MODEL: one top-level Mesh
// with MeshNormals, MeshTextureCoords and MeshMaterialList, and the format's
// separator rules enforced (';' ends each item, ',' separates array elements).
// It checks the files we ship; the game itself loads them through D3DX.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace xcheck {

struct V3 {
    double x = 0, y = 0, z = 0;
};

struct Material {
    std::array<double, 4> diffuse{};
    double power = 0;
    std::array<double, 3> specular{};
    std::array<double, 3> emissive{};
    bool hasTexture = false;
    std::string texture;
};

struct Model {
    std::string meshName;
    std::vector<V3> positions;
    std::vector<std::vector<uint32_t>> faces;
    std::vector<V3> normals;
    std::vector<std::vector<uint32_t>> normalFaces;
    std::vector<std::array<double, 2>> uvs;
    std::vector<uint32_t> faceMaterials;
    std::vector<Material> materials;
};

// Parses `text`; on failure returns false with a reason that names the place.
bool ParseX(const std::string& text, Model* out, std::string* error);
bool LoadX(const std::string& path, Model* out, std::string* error);

}  // namespace xcheck
