// Hostile text .x models: each file is well formed and small, and aims one
// count, reference, name or repetition at one place where a loader could
// multiply its work or memory. Sizes are parameters, so tests make small
// files and benchmarks large ones; XClasses makes every kind at one size,
// beside XOrdinaryModel, an ordinary model of about that size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hostile {

// One triangle whose MeshMaterialList has `references` entries, each a
// `{ reference }` to the one named Material `materialName`, which carries the
// TextureFilename `texture` (none when it is empty). A long name is copied
// per reference by a loader that copies; a missing texture is looked up
// once per entry by a game that loads every material's texture.
std::string XMaterialReferences(const std::string& materialName, const std::string& texture,
                                size_t references);

// One triangle whose MeshMaterialList lists `materials` materials, each with
// the TextureFilename `texture` spelt another way: letters in other cases,
// "./" or ".\\" in front. One file, and as many textures as spellings for
// a cache keyed on the name.
std::string XTextureSpellings(const std::string& texture, size_t materials);

// A name of exactly `chars` characters (at least folder + 6): `folder`, '/',
// then letters, then ".png".
std::string XLongName(const std::string& folder, size_t chars);

// `faces` triangles over three vertices, then `lists` MeshMaterialList
// children of one index each (the index exporters write when every face
// shares a material): a few bytes each that a loader may spread over every
// face.
std::string XRepeatedMaterialLists(size_t faces, size_t lists);

// `meshes` one-triangle meshes; each makes a material of its own.
std::string XManyMeshes(size_t meshes);

// `groups` chains of frames nested `depth` deep, each frame with a transform
// and a one-triangle mesh: every mesh takes every enclosing frame's matrix.
std::string XNestedFrames(size_t depth, size_t groups);

// One polygon of `corners` corners: corners - 2 triangles from two
// characters each.
std::string XFanPolygon(size_t corners);

// `faces` triangles over three vertices whose every corner has a normal of
// its own value, so every corner becomes a vertex of its own.
std::string XSplitNormals(size_t faces);

// `materials` triangles, each drawn with a material of its own.
std::string XUsedMaterials(size_t materials);

// A gently sloped grid with normals, texture coordinates and two materials
// (a checkerboard), of about `bytes` bytes.
std::string XOrdinaryModel(size_t bytes);

struct XFileClass {
    std::string name;  // short, for benchmark labels and file names
    std::string text;
};

// Every kind above at about `bytes` bytes (at least a few KB). The material
// references come twice: a 20,000-character texture name referenced to fill
// the size, and a short name of a texture that does not exist.
std::vector<XFileClass> XClasses(size_t bytes);

}  // namespace hostile
