// libFuzzer target for the text .x reader: parsing and triangulation must
// fail cleanly on any bytes, and what they accept stays within the limits. Inputs that lack a header are also
// tried behind a valid one, so the fuzzer reaches the body parser quickly.
#include <cstdint>
#include <string>

#include "platform/d3dx9/xfile_parser.h"

namespace {

void Run(const char* data, size_t size) {
    xfile::Scene scene;
    std::string error;
    if (!xfile::Parse(data, size, scene, error)) return;
    xfile::TriangleMesh mesh;
    if (!xfile::Triangulate(scene, mesh, error)) return;
    // Every index the builder emits must name a vertex.
    for (uint32_t i : mesh.indices)
        if (i >= mesh.vertices.size()) __builtin_trap();
    for (uint32_t a : mesh.attributes)
        if (a >= mesh.materials.size()) __builtin_trap();
    // What a file may ask for stays within the loader's limits.
    if (mesh.materials.size() > xfile::kMaxMaterials) __builtin_trap();
    for (const xfile::MaterialRef& m : mesh.materials)
        if (!m || m->textureFilename.size() > xfile::kMaxTextureName) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    Run(text, size);
    if (size < 4 || std::string(text, 4) != "xof ") {
        std::string withHeader = "xof 0303txt 0032\n" + std::string(text, size);
        Run(withHeader.data(), withHeader.size());
    }
    return 0;
}
