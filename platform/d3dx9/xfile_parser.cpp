/*
 * Parses the text form of DirectX .x files into a Scene of meshes, then flattens the scene into
 * one triangle mesh. Lexer splits the text into tokens, and Parser walks frames recursively,
 * folding each frame's matrix into the meshes it holds. Parser reads meshes with their normals,
 * texture coordinates and material lists, skips objects it does not know, and shares named
 * materials by pointer. Triangulate fan-splits every polygon, transforms vertices and splits those
 * whose corners use different normals. It computes normals where other meshes have them and this
 * one lacks them, and writes triangles grouped by attribute.
 */
#include "platform/d3dx9/xfile_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace xfile {
namespace {

// Frames nest by recursion; this keeps a hostile file from exhausting the stack.
constexpr int kMaxFrameDepth = 64;

// Error marks a stray '>' or an unterminated string or GUID.
enum class Tok { End, Word, String, LBrace, RBrace, Separator, Guid, Bracket, Error };

struct Token {
    Tok type;
    // Views into the input buffer; anything kept after parsing is copied into a std::string.
    std::string_view text;
};

// Every control character, space and DEL count as whitespace.
bool IsSpace(unsigned char c) { return c <= 0x20 || c == 0x7f; }

// '/' ends a word only when another '/' follows, so "a/b" stays one word.
bool EndsWord(const char* p, const char* end) {
    unsigned char c = (unsigned char)*p;
    if (IsSpace(c)) return true;
    switch (c) {
        case '{':
        case '}':
        case ';':
        case ',':
        case '<':
        case '>':
        case '"':
        case '[':
        case ']':
        case '#':
            return true;
        case '/':
            return p + 1 < end && p[1] == '/';
        default:
            return false;
    }
}

class Lexer {
public:
    Lexer(const char* begin, const char* end) : begin_(begin), p_(begin), end_(end) {}

    Token Next() {
        SkipSpace();
        if (p_ >= end_) return {Tok::End, {}};
        const char* start = p_;
        switch (*p_) {
            case '{':
                ++p_;
                return {Tok::LBrace, {start, 1}};
            case '}':
                ++p_;
                return {Tok::RBrace, {start, 1}};
            case ';':
            case ',':
                ++p_;
                return {Tok::Separator, {start, 1}};
            case '[':
            case ']':
                ++p_;
                return {Tok::Bracket, {start, 1}};
            case '>':
                ++p_;
                return {Tok::Error, {start, 1}};
            case '<':
                return Delimited('>', Tok::Guid);
            case '"':
                return Delimited('"', Tok::String);
            default:
                break;
        }
        while (p_ < end_ && !EndsWord(p_, end_)) ++p_;
        return {Tok::Word, {start, (size_t)(p_ - start)}};
    }

    // Restoring the position makes the next Next return the same token.
    Token Peek() {
        const char* save = p_;
        Token t = Next();
        p_ = save;
        return t;
    }

    // ';' and ',' are optional between values, so "1;2;3;" and "1 2 3" read alike.
    void SkipSeparators() {
        for (;;) {
            SkipSpace();
            if (p_ < end_ && (*p_ == ';' || *p_ == ',')) {
                ++p_;
                continue;
            }
            return;
        }
    }

    size_t Remaining() const { return (size_t)(end_ - p_); }

    // This counts newlines from the start of the text on every call, so it is used only for error
    // messages.
    int Line() const { return 1 + (int)std::count(begin_, p_, '\n'); }

private:
    void SkipSpace() {
        while (p_ < end_) {
            unsigned char c = (unsigned char)*p_;
            if (IsSpace(c)) {
                ++p_;
            } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
                // A comment runs to the end of its line, or to the end of the file.
                const char* nl = (const char*)std::memchr(p_, '\n', (size_t)(end_ - p_));
                p_ = nl ? nl + 1 : end_;
            } else {
                return;
            }
        }
    }

    // From an opening character to its closing one; the text excludes both.
    Token Delimited(char close, Tok type) {
        const char* open = p_;
        // The closing character cannot be escaped, so the first one found ends the token.
        const char* c = (const char*)std::memchr(p_ + 1, close, (size_t)(end_ - p_ - 1));
        if (!c) {
            // Consuming the rest makes any further token End.
            p_ = end_;
            return {Tok::Error, {open, 1}};
        }
        p_ = c + 1;
        return {type, {open + 1, (size_t)(c - open - 1)}};
    }

    const char* begin_;
    const char* p_;
    const char* end_;
};

std::string Quote(std::string_view s) {
    // Long text is clipped to 40 characters so error messages stay short.
    if (s.size() > 40) return "'" + std::string(s.substr(0, 40)) + "...'";
    return "'" + std::string(s) + "'";
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded.
        if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

class Parser {
public:
    Parser(const char* begin, const char* end, Scene& scene, std::string& error)
        : lex_(begin, end), scene_(scene), error_(error) {}

    bool ParseFile() { return ParseChildren(Context::TopLevel, 0); }

private:
    enum class Context { TopLevel, Frame };

    bool Fail(const std::string& message) {
        // Only the first failure is recorded; calls made while unwinding do not overwrite it.
        if (error_.empty()) error_ = message + " (line " + std::to_string(lex_.Line()) + ")";
        return false;
    }

    bool FailToken(const Token& t, const char* expected) {
        if (t.type == Tok::End) return Fail(std::string("unexpected end of file, expected ") + expected);
        if (t.type == Tok::Error) return Fail(std::string("unterminated or stray ") + Quote(t.text));
        return Fail(std::string("expected ") + expected + " but found " + Quote(t.text));
    }

    bool ReadFloat(float& value, const char* what) {
        lex_.SkipSeparators();
        Token t = lex_.Next();
        if (t.type != Tok::Word) return FailToken(t, what);
        std::string_view s = t.text;
        // from_chars rejects a leading '+', so it is dropped first. The whole word must convert to
        // a finite value, so "1.5x", "inf" and "nan" fail.
        if (!s.empty() && s[0] == '+') s.remove_prefix(1);
        auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value))
            return FailToken(t, what);
        return true;
    }

    bool ReadUInt(uint32_t& value, const char* what) {
        lex_.SkipSeparators();
        Token t = lex_.Next();
        if (t.type != Tok::Word) return FailToken(t, what);
        // Unsigned from_chars takes no sign, so "-1" fails, as does a value above 4294967295.
        auto [ptr, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
        if (ec != std::errc() || ptr != t.text.data() + t.text.size()) return FailToken(t, what);
        return true;
    }

    // A count of items that each take at least `numbers` numbers. Every
    // number needs a character and a gap, so a count larger than the rest of
    // the file allows is rejected before anything is allocated for it.
    bool ReadCount(uint32_t& value, const char* what, size_t numbers) {
        if (!ReadUInt(value, what)) return false;
        // Example: 1000 vertices of 3 numbers need at least 1000 * 6 - 1 = 5999 characters left;
        // with fewer, the count is refused before the resize.
        if (value > 0 && (uint64_t)value * (2 * numbers) - 1 > lex_.Remaining())
            return Fail(std::string(what) + " " + std::to_string(value) + " is more than the file holds");
        return true;
    }

    bool ReadFloats(float* out, int n, const char* what) {
        for (int i = 0; i < n; ++i)
            if (!ReadFloat(out[i], what)) return false;
        return true;
    }

    bool ExpectOpenBrace() {
        Token t = lex_.Next();
        if (t.type != Tok::LBrace) return FailToken(t, "'{'");
        // A data object may carry its class id right after the brace.
        if (lex_.Peek().type == Tok::Guid) lex_.Next();
        return true;
    }

    // After an object's opening brace: skips to its matching closing brace.
    bool SkipBody() {
        // Counting nested braces skips whole subtrees, whatever tokens they hold.
        int depth = 1;
        for (;;) {
            Token t = lex_.Next();
            switch (t.type) {
                case Tok::LBrace:
                    ++depth;
                    break;
                case Tok::RBrace:
                    if (--depth == 0) return true;
                    break;
                case Tok::End:
                    return Fail("unexpected end of file, missing '}'");
                case Tok::Error:
                    return FailToken(t, "a token");
                default:
                    break;
            }
        }
    }

    // After "{" of a reference: "{ Name }", "{ Name <guid> }" or "{ <guid> }".
    bool ReadReference(std::string_view& name) {
        // For "{ <guid> }" the name stays empty.
        name = {};
        Token t = lex_.Next();
        if (t.type == Tok::Word) {
            name = t.text;
            t = lex_.Next();
        }
        if (t.type == Tok::Guid) t = lex_.Next();
        if (t.type != Tok::RBrace) return FailToken(t, "'}' closing a reference");
        return true;
    }

    // The header of a data object after its type word: an optional name, then '{'.
    bool ReadObjectHeader(std::string_view& name) {
        name = {};
        // Peek leaves a '{' right after the type word for ExpectOpenBrace.
        Token t = lex_.Peek();
        if (t.type == Tok::Word) {
            name = t.text;
            lex_.Next();
        }
        return ExpectOpenBrace();
    }

    // Top level and frame bodies: frames, meshes, named materials, templates
    // (top level) and anything else, which is skipped.
    bool ParseChildren(Context context, int depth) {
        for (;;) {
            lex_.SkipSeparators();
            Token t = lex_.Next();
            if (t.type == Tok::End) {
                // End finishes the top level cleanly; inside a frame it means a '}' is missing.
                if (context == Context::TopLevel) return true;
                return Fail("unexpected end of file, missing '}' of a frame");
            }
            if (t.type == Tok::RBrace) {
                if (context == Context::Frame) return true;
                return Fail("unbalanced '}'");
            }
            if (t.type == Tok::LBrace) {
                std::string_view ref;
                // The referenced name is read and dropped.
                if (!ReadReference(ref)) return false;  // instancing by reference is not drawn
                continue;
            }
            if (t.type != Tok::Word) return FailToken(t, "a data object");

            // Template definitions are skipped; objects are recognised only by their type words
            // below.
            if (context == Context::TopLevel && t.text == "template") {
                Token name = lex_.Next();
                if (name.type != Tok::Word) return FailToken(name, "a template name");
                Token open = lex_.Next();
                if (open.type != Tok::LBrace) return FailToken(open, "'{'");
                if (!SkipBody()) return false;
                continue;
            }
            std::string_view name;
            if (!ReadObjectHeader(name)) return false;
            // The frame's name is read but not kept.
            if (t.text == "Frame") {
                if (depth >= kMaxFrameDepth) return Fail("frames nested too deeply");
                if (!ParseFrame(depth + 1)) return false;
            } else if (t.text == "Mesh") {
                if (!ParseMesh(name)) return false;
            } else if (t.text == "Material") {
                // Parsing records a named material in namedMaterials_ for later references; the
                // local pointer is dropped.
                MaterialRef m;
                if (!ParseMaterial(name, m)) return false;
            } else if (t.text == "FrameTransformMatrix" && context == Context::Frame) {
                // Outside a frame this object is skipped. Inside, it sets the current frame's
                // matrix, and a later one overwrites an earlier one.
                if (!ParseMatrix(frameMatrix_)) return false;
            } else {
                if (!SkipBody()) return false;
            }
        }
    }

    bool ParseFrame(int depth) {
        // Meshes appended from here on belong to this frame, including those of its nested frames.
        size_t firstMesh = scene_.meshes.size();
        // frameMatrix_ is one field shared by every nesting level, so the enclosing frame's matrix
        // is saved here and restored below.
        D3DXMATRIX outer = frameMatrix_;
        D3DXMatrixIdentity(&frameMatrix_);
        if (!ParseChildren(Context::Frame, depth)) return false;
        // Meshes of inner frames already carry their own matrices; this frame's applies after them.
        for (size_t i = firstMesh; i < scene_.meshes.size(); ++i)
            scene_.meshes[i].transform = scene_.meshes[i].transform * frameMatrix_;
        // Example: a mesh in frame B inside frame A ends as identity * B * A, so with row vectors
        // B acts on it first.
        frameMatrix_ = outer;
        return true;
    }

    bool ParseMatrix(D3DXMATRIX& m) {
        // The 16 values fill _11 to _44 in row order, through the matrix's contiguous fields.
        if (!ReadFloats(&m._11, 16, "a matrix element")) return false;
        lex_.SkipSeparators();
        Token t = lex_.Next();
        if (t.type != Tok::RBrace) return FailToken(t, "'}' after the matrix");
        return true;
    }

    bool ParseMesh(std::string_view name) {
        Mesh mesh;
        mesh.name = std::string(name);
        D3DXMatrixIdentity(&mesh.transform);

        uint32_t numVertices = 0;
        if (!ReadCount(numVertices, "vertex count", 3)) return false;
        mesh.positions.resize(numVertices);
        for (uint32_t i = 0; i < numVertices; ++i)
            if (!ReadFloats(&mesh.positions[i].x, 3, "a vertex coordinate")) return false;

        uint32_t numFaces = 0;
        // A face takes at least four numbers: its corner count and three indices.
        if (!ReadCount(numFaces, "face count", 4)) return false;
        mesh.faceStarts.reserve((size_t)numFaces + 1);
        mesh.faceIndices.reserve((size_t)numFaces * 3);
        for (uint32_t f = 0; f < numFaces; ++f) {
            uint32_t n = 0;
            if (!ReadUInt(n, "a face's corner count")) return false;
            // A face of n corners later becomes n - 2 fan triangles.
            if (n < 3) return Fail("face " + std::to_string(f) + " has fewer than 3 corners");
            // Example: a face of 1000 corners needs at least 1999 characters left.
            if ((uint64_t)n * 2 - 1 > lex_.Remaining())
                return Fail("face corner count is more than the file holds");
            for (uint32_t j = 0; j < n; ++j) {
                uint32_t index = 0;
                if (!ReadUInt(index, "a vertex index")) return false;
                // Indices checked here can be used later without further checks.
                if (index >= numVertices)
                    return Fail("vertex index " + std::to_string(index) + " out of range (" +
                                std::to_string(numVertices) + " vertices)");
                mesh.faceIndices.push_back(index);
            }
            // The corners of face f run from faceStarts[f] up to faceStarts[f + 1] in faceIndices.
            mesh.faceStarts.push_back((uint32_t)mesh.faceIndices.size());
        }

        for (;;) {
            lex_.SkipSeparators();
            Token t = lex_.Next();
            if (t.type == Tok::RBrace) break;
            if (t.type == Tok::LBrace) {
                std::string_view ref;
                if (!ReadReference(ref)) return false;
                continue;
            }
            if (t.type != Tok::Word) return FailToken(t, "a mesh's data object or '}'");
            std::string_view childName;
            if (!ReadObjectHeader(childName)) return false;
            bool ok;
            // Unknown children are skipped; a second MeshNormals or MeshTextureCoords replaces the
            // first.
            if (t.text == "MeshNormals")
                ok = ParseNormals(mesh);
            else if (t.text == "MeshTextureCoords")
                ok = ParseTexcoords(mesh);
            else if (t.text == "MeshMaterialList")
                ok = ParseMaterialList(mesh);
            else
                ok = SkipBody();
            if (!ok) return false;
        }
        // A mesh without faces draws nothing: it keeps no place and makes no material, so a file of
        // countless empty meshes costs no more than its text.
        if (mesh.FaceCount() == 0) return true;
        // A mesh without materials of its own still takes one plain material, matching the count
        // Triangulate makes.
        materialCount_ += mesh.materials.empty() ? 1 : mesh.materials.size();
        // The cap applies to the running total over all meshes kept.
        if (materialCount_ > kMaxMaterials)
            return Fail("the meshes have more than " + std::to_string(kMaxMaterials) + " materials");
        scene_.meshes.push_back(std::move(mesh));
        return true;
    }

    // The closing brace of an object whose data has been read; data objects
    // nested after the data are not ours to read and are skipped.
    bool ExpectClose(const char* object) {
        for (;;) {
            lex_.SkipSeparators();
            Token t = lex_.Next();
            if (t.type == Tok::RBrace) return true;
            // Here a bare '{' opens a subtree that is skipped, not a reference.
            if (t.type == Tok::LBrace) {
                if (!SkipBody()) return false;
                continue;
            }
            if (t.type != Tok::Word) return FailToken(t, (std::string("'}' closing ") + object).c_str());
            std::string_view ignored;
            if (!ReadObjectHeader(ignored) || !SkipBody()) return false;
        }
    }

    bool ParseNormals(Mesh& mesh) {
        uint32_t numNormals = 0;
        if (!ReadCount(numNormals, "normal count", 3)) return false;
        mesh.normals.assign(numNormals, D3DXVECTOR3(0, 0, 0));
        for (uint32_t i = 0; i < numNormals; ++i)
            if (!ReadFloats(&mesh.normals[i].x, 3, "a normal coordinate")) return false;
        uint32_t numFaces = 0;
        if (!ReadUInt(numFaces, "normal face count")) return false;
        // The normal faces must match the mesh's faces in number and corner counts, so
        // normalIndices runs parallel to faceIndices, corner for corner.
        if (numFaces != mesh.FaceCount())
            return Fail("MeshNormals has " + std::to_string(numFaces) + " faces, the mesh " +
                        std::to_string(mesh.FaceCount()));
        mesh.normalIndices.assign(mesh.faceIndices.size(), 0);
        for (size_t f = 0; f < mesh.FaceCount(); ++f) {
            uint32_t n = 0;
            if (!ReadUInt(n, "a normal face's corner count")) return false;
            if (n != mesh.faceStarts[f + 1] - mesh.faceStarts[f])
                return Fail("normal face " + std::to_string(f) +
                            " has a different corner count from its face");
            for (uint32_t j = 0; j < n; ++j) {
                uint32_t index = 0;
                if (!ReadUInt(index, "a normal index")) return false;
                if (index >= numNormals)
                    return Fail("normal index " + std::to_string(index) + " out of range (" +
                                std::to_string(numNormals) + " normals)");
                mesh.normalIndices[mesh.faceStarts[f] + j] = index;
            }
        }
        mesh.hasNormals = true;
        return ExpectClose("MeshNormals");
    }

    bool ParseTexcoords(Mesh& mesh) {
        uint32_t count = 0;
        if (!ReadCount(count, "texture coordinate count", 2)) return false;
        // Texture coordinates are per vertex, one for each position.
        if (count != mesh.positions.size())
            return Fail("MeshTextureCoords has " + std::to_string(count) + " coordinates for " +
                        std::to_string(mesh.positions.size()) + " vertices");
        mesh.texcoords.assign(count, D3DXVECTOR2(0, 0));
        for (uint32_t i = 0; i < count; ++i)
            if (!ReadFloats(&mesh.texcoords[i].x, 2, "a texture coordinate")) return false;
        mesh.hasTexcoords = true;
        return ExpectClose("MeshTextureCoords");
    }

    bool ParseMaterialList(Mesh& mesh) {
        uint32_t numMaterials = 0, numIndices = 0;
        if (!ReadUInt(numMaterials, "material count")) return false;
        // The material count allocates nothing, so it is capped directly instead of against the
        // text left.
        if (numMaterials > kMaxMaterials)
            return Fail("material count " + std::to_string(numMaterials) + " is more than " +
                        std::to_string(kMaxMaterials));
        // Each face index is one number, hence 1; fewer indices than faces are accepted.
        if (!ReadCount(numIndices, "face material count", 1)) return false;
        if (numIndices > mesh.FaceCount())
            return Fail("MeshMaterialList has " + std::to_string(numIndices) + " face indices for " +
                        std::to_string(mesh.FaceCount()) + " faces");
        // Only the indices written are kept: a list of one index for every face costs one index,
        // however many faces the mesh has and however many lists it carries.
        std::vector<uint32_t> faceMaterials(numIndices, 0);
        for (uint32_t i = 0; i < numIndices; ++i) {
            if (!ReadUInt(faceMaterials[i], "a face's material index")) return false;
            if (faceMaterials[i] >= numMaterials)
                return Fail("material index " + std::to_string(faceMaterials[i]) + " out of range (" +
                            std::to_string(numMaterials) + " materials)");
        }

        std::vector<MaterialRef> materials;
        for (;;) {
            lex_.SkipSeparators();
            Token t = lex_.Next();
            if (t.type == Tok::RBrace) break;
            // Once the declared count is reached, another reference or Material is an error; other
            // objects are still skipped.
            if (materials.size() == numMaterials && (t.type == Tok::LBrace || t.text == "Material"))
                return Fail("MeshMaterialList names " + std::to_string(numMaterials) +
                            " materials but holds more");
            if (t.type == Tok::LBrace) {
                std::string_view ref;
                if (!ReadReference(ref)) return false;
                // Only materials named earlier in the file resolve. A GUID-only reference has an
                // empty name, which is never stored, so it fails here.
                auto it = namedMaterials_.find(std::string(ref));
                if (it == namedMaterials_.end()) return Fail("unknown material reference " + Quote(ref));
                // Lists that name the same material share one Material object.
                materials.push_back(it->second);
                continue;
            }
            if (t.type != Tok::Word) return FailToken(t, "a material or '}'");
            std::string_view name;
            if (!ReadObjectHeader(name)) return false;
            if (t.text == "Material") {
                MaterialRef m;
                if (!ParseMaterial(name, m)) return false;
                materials.push_back(std::move(m));
            } else if (!SkipBody()) {
                return false;
            }
        }
        if (materials.size() != numMaterials)
            return Fail("MeshMaterialList names " + std::to_string(numMaterials) + " materials but holds " +
                        std::to_string(materials.size()));
        mesh.hasMaterialList = true;
        mesh.faceMaterials = std::move(faceMaterials);
        mesh.materials = std::move(materials);
        return true;
    }

    bool ParseMaterial(std::string_view name, MaterialRef& out) {
        auto made = std::make_shared<Material>();
        Material& m = *made;
        m.name = std::string(name);
        // The fields are read in order: face colour RGBA, power, specular RGB, emissive RGB.
        if (!ReadFloats(m.faceColor, 4, "a face colour component") || !ReadFloat(m.power, "the power") ||
            !ReadFloats(m.specular, 3, "a specular colour component") ||
            !ReadFloats(m.emissive, 3, "an emissive colour component"))
            return false;
        for (;;) {
            lex_.SkipSeparators();
            Token t = lex_.Next();
            if (t.type == Tok::RBrace) break;
            if (t.type == Tok::LBrace) {
                std::string_view ref;
                if (!ReadReference(ref)) return false;
                continue;
            }
            if (t.type != Tok::Word) return FailToken(t, "a material's data object or '}'");
            std::string_view childName;
            if (!ReadObjectHeader(childName)) return false;
            // Only this type word is matched without regard to case.
            if (EqualsNoCase(t.text, "TextureFilename")) {
                lex_.SkipSeparators();
                Token s = lex_.Next();
                if (s.type != Tok::String) return FailToken(s, "a quoted texture file name");
                if (s.text.size() > kMaxTextureName)
                    return Fail("texture file name of " + std::to_string(s.text.size()) +
                                " characters is longer than Windows allows (" +
                                std::to_string(kMaxTextureName) + ")");
                m.hasTexture = true;
                m.textureFilename = std::string(s.text);
                // With several TextureFilename objects, the last one wins.
                if (!ExpectClose("TextureFilename")) return false;
            } else if (!SkipBody()) {
                return false;
            }
        }
        out = std::move(made);
        // A later material with the same name replaces this one for references that follow; lists
        // already read keep theirs.
        if (!m.name.empty()) namedMaterials_[m.name] = out;
        return true;
    }

    Lexer lex_;
    Scene& scene_;
    std::string& error_;
    std::unordered_map<std::string, MaterialRef> namedMaterials_;
    size_t materialCount_ = 0;  // of the meshes kept so far
    // Starts as identity; only a FrameTransformMatrix inside a frame ever changes it.
    D3DXMATRIX frameMatrix_ = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
};

bool CheckHeader(const char* data, size_t size, std::string& error) {
    // The header is 16 bytes: "xof ", then a 4-character version, format and float size, such as
    // "xof 0303txt 0032".
    if (size < 16 || std::memcmp(data, "xof ", 4) != 0) {
        error = "not a DirectX .x file (no \"xof \" header)";
        return false;
    }
    std::string_view version(data + 4, 4), format(data + 8, 4), floatSize(data + 12, 4);
    if (format == "bin " || format == "tzip" || format == "bzip") {
        error = "binary and compressed .x files are not supported, only text (\"txt \")";
        return false;
    }
    if (format != "txt ") {
        error = "unknown .x format " + Quote(format);
        return false;
    }
    if (version != "0303" && version != "0302") {
        error = "unsupported .x version " + Quote(version);
        return false;
    }
    // Either size is accepted; numbers are read as text into float regardless.
    if (floatSize != "0032" && floatSize != "0064") {
        error = "unknown .x float size " + Quote(floatSize);
        return false;
    }
    return true;
}

// Transforms a point as a row vector with w = 1, so the fourth row supplies the translation.
D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    return D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41,
                       v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                       v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43);
}

struct FloatTripleHash {
    size_t operator()(const D3DXVECTOR3& v) const {
        uint32_t b[3];
        std::memcpy(b, &v.x, 12);
        // Hashes the raw bits, consistent with FloatTripleEq's bytewise compare, so equal keys
        // hash equally.
        uint64_t h = b[0] * 0x9E3779B97F4A7C15ull;
        h ^= (b[1] + 0x7F4A7C15ull + (h << 6) + (h >> 2));
        h ^= (b[2] + 0x9E3779B9ull + (h << 6) + (h >> 2));
        return (size_t)h;
    }
};
struct FloatTripleEq {
    bool operator()(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const {
        return std::memcmp(&a.x, &b.x, 12) == 0;
    }
};

// Fan triangles of face f of `m`: (first, k, k + 1) for each k, as vertex indices through
// `cornerVertex`.
template <class F>
void ForEachTriangle(const Mesh& m, size_t f, const std::vector<uint32_t>& cornerVertex, F&& visit) {
    const uint32_t first = m.faceStarts[f], end = m.faceStarts[f + 1];
    // Example: corners c0 to c4 give (c0,c1,c2), (c0,c2,c3) and (c0,c3,c4).
    for (uint32_t k = first + 1; k + 1 < end; ++k)
        visit(cornerVertex[first], cornerVertex[k], cornerVertex[k + 1]);
}

// Area-weighted face normals of mesh `m` summed into each of its vertices (from firstVertex on),
// then normalised.
void ComputeNormals(const Mesh& m, const std::vector<uint32_t>& cornerVertex, std::vector<Vertex>& vertices,
                    size_t firstVertex) {
    // Vertices before firstVertex belong to earlier meshes and keep their normals.
    for (size_t i = firstVertex; i < vertices.size(); ++i) vertices[i].normal = D3DXVECTOR3(0, 0, 0);
    for (size_t f = 0; f < m.FaceCount(); ++f)
        ForEachTriangle(m, f, cornerVertex, [&](uint32_t ia, uint32_t ib, uint32_t ic) {
            Vertex &a = vertices[ia], &b = vertices[ib], &c = vertices[ic];
            D3DXVECTOR3 e1 = b.pos - a.pos, e2 = c.pos - a.pos, n;
            D3DXVec3Cross(&n, &e1, &e2);  // length is twice the area
            a.normal += n;
            b.normal += n;
            c.normal += n;
        });
    for (size_t i = firstVertex; i < vertices.size(); ++i)
        D3DXVec3Normalize(&vertices[i].normal, &vertices[i].normal);
}

}  // namespace

bool Parse(const char* data, size_t size, Scene& scene, std::string& error) {
    // The outputs are cleared first, and on failure the scene is left empty.
    scene.meshes.clear();
    error.clear();
    // Null data with size 0 goes on to CheckHeader, which refuses sizes under 16 before reading
    // anything.
    if (!data && size) {
        error = "no data";
        return false;
    }
    if (!CheckHeader(data, size, error)) return false;
    // Parsing starts after the 16-byte header.
    Parser parser(data + 16, data + size, scene, error);
    if (!parser.ParseFile()) {
        scene.meshes.clear();
        return false;
    }
    return true;
}

bool Triangulate(const Scene& scene, TriangleMesh& out, std::string& error) {
    out = TriangleMesh();
    error.clear();
    // A mesh whose list holds no materials is treated like one without a list.
    const auto ownMaterials = [](const Mesh& m) { return m.hasMaterialList && !m.materials.empty(); };
    uint64_t totalTriangles = 0, totalVertices = 0;
    size_t totalMaterials = 0;
    for (const Mesh& m : scene.meshes) {
        for (size_t f = 0; f < m.FaceCount(); ++f)
            totalTriangles += m.faceStarts[f + 1] - m.faceStarts[f] - 2;
        totalVertices += m.positions.size();
        totalMaterials += ownMaterials(m) ? m.materials.size() : 1;
        // If any mesh has normals, the output carries normals for all of them; meshes without are
        // computed later.
        out.hasNormals = out.hasNormals || m.hasNormals;
        out.hasTexcoords = out.hasTexcoords || m.hasTexcoords;
    }
    if (totalTriangles == 0) {
        error = "the file holds no faces";
        return false;
    }
    // 0x3FFFFFFF triangles keep the index count, three per triangle, below 2^32.
    if (totalTriangles > 0x3FFFFFFF || totalVertices > 0x7FFFFFFF) {
        error = "the mesh is too large";
        return false;
    }

    // Triangles are written straight to their place in the attribute order (stable: file order
    // within an attribute), so each subset is one range and no second copy is made.
    const auto plainMaterial = std::make_shared<const Material>();
    // An attribute id is a position in out.materials: each mesh's own materials, or one shared
    // plain material for a mesh without.
    out.materials.reserve(totalMaterials);
    for (const Mesh& m : scene.meshes) {
        if (ownMaterials(m))
            out.materials.insert(out.materials.end(), m.materials.begin(), m.materials.end());
        else
            out.materials.push_back(plainMaterial);
    }
    // First the count of each attribute, then its write position.
    std::vector<uint32_t> next(totalMaterials + 1, 0);
    {
        uint32_t materialBase = 0;
        for (const Mesh& m : scene.meshes) {
            const bool own = ownMaterials(m);
            for (size_t f = 0; f < m.FaceCount(); ++f)
                next[materialBase + (own ? m.FaceMaterial(f) : 0) + 1] +=
                    m.faceStarts[f + 1] - m.faceStarts[f] - 2;
            materialBase += own ? (uint32_t)m.materials.size() : 1;
        }
        for (size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
    }
    out.indices.resize((size_t)totalTriangles * 3);
    out.attributes.resize((size_t)totalTriangles);
    out.vertices.reserve((size_t)totalVertices);

    std::vector<uint32_t> cornerVertex;
    uint32_t materialBase = 0;
    for (const Mesh& m : scene.meshes) {
        // This mesh's vertex i is output vertex base + i; split copies go after all of this mesh's
        // vertices.
        const uint32_t base = (uint32_t)out.vertices.size();
        const bool identity = D3DXMatrixIsIdentity(&m.transform);
        // Normals use the inverse transpose so that non-uniform scaling keeps them perpendicular.
        // A singular matrix leaves the transform itself in use.
        D3DXMATRIX normalMatrix = m.transform;
        if (!identity) {
            D3DXMATRIX inv;
            if (D3DXMatrixInverse(&inv, nullptr, &m.transform)) D3DXMatrixTranspose(&normalMatrix, &inv);
        }

        for (size_t i = 0; i < m.positions.size(); ++i) {
            Vertex v;
            v.pos = identity ? m.positions[i] : TransformPoint(m.positions[i], m.transform);
            v.normal = D3DXVECTOR3(0, 0, 0);
            // ParseTexcoords made the coordinate count equal the position count.
            v.uv = m.hasTexcoords ? m.texcoords[i] : D3DXVECTOR2(0, 0);
            out.vertices.push_back(v);
        }

        cornerVertex.resize(m.faceIndices.size());
        if (m.hasNormals) {
            // Normals equal in value are one normal, so per-corner normal lists do not split vertices.
            std::vector<uint32_t> canonical(m.normals.size());
            // Equality is bytewise, matching FloatTripleHash.
            std::unordered_map<D3DXVECTOR3, uint32_t, FloatTripleHash, FloatTripleEq> byValue;
            byValue.reserve(m.normals.size());
            for (size_t n = 0; n < m.normals.size(); ++n)
                canonical[n] = byValue.emplace(m.normals[n], (uint32_t)n).first->second;

            auto transformedNormal = [&](uint32_t n) {
                D3DXVECTOR3 r = m.normals[n];
                if (!identity) {
                    D3DXVec3TransformNormal(&r, &r, &normalMatrix);
                    D3DXVec3Normalize(&r, &r);
                }
                return r;
            };
            // assigned[p] holds the canonical normal given to position p's own vertex. A corner
            // with another normal gets a copy, one per (position, normal) pair through splits.
            // Example: a cube corner on three faces with three normals becomes the original vertex
            // plus two copies.
            std::vector<uint32_t> assigned(m.positions.size(), UINT32_MAX);
            std::unordered_map<uint64_t, uint32_t> splits;
            for (size_t c = 0; c < m.faceIndices.size(); ++c) {
                uint32_t p = m.faceIndices[c], n = canonical[m.normalIndices[c]];
                if (assigned[p] == UINT32_MAX) {
                    assigned[p] = n;
                    out.vertices[base + p].normal = transformedNormal(n);
                    cornerVertex[c] = base + p;
                } else if (assigned[p] == n) {
                    cornerVertex[c] = base + p;
                } else {
                    uint64_t key = (uint64_t)p << 32 | n;
                    auto it = splits.find(key);
                    if (it == splits.end()) {
                        Vertex v = out.vertices[base + p];
                        v.normal = transformedNormal(n);
                        it = splits.emplace(key, (uint32_t)out.vertices.size()).first;
                        out.vertices.push_back(v);
                    }
                    cornerVertex[c] = it->second;
                }
            }
        } else {
            for (size_t c = 0; c < m.faceIndices.size(); ++c) cornerVertex[c] = base + m.faceIndices[c];
        }

        const bool own = ownMaterials(m);
        for (size_t f = 0; f < m.FaceCount(); ++f) {
            const uint32_t attribute = materialBase + (own ? m.FaceMaterial(f) : 0);
            ForEachTriangle(m, f, cornerVertex, [&](uint32_t a, uint32_t b, uint32_t c) {
                // next[attribute] is that attribute's next free slot; the post-increment keeps
                // file order within an attribute.
                const uint32_t t = next[attribute]++;
                out.attributes[t] = attribute;
                out.indices[3 * (size_t)t] = a;
                out.indices[3 * (size_t)t + 1] = b;
                out.indices[3 * (size_t)t + 2] = c;
            });
        }
        // This runs after cornerVertex is filled, since ComputeNormals walks the faces through it.
        if (out.hasNormals && !m.hasNormals) ComputeNormals(m, cornerVertex, out.vertices, base);
        // This advances materialBase exactly as the counting pass did, so attribute ids line up
        // with next.
        materialBase += own ? (uint32_t)m.materials.size() : 1;
    }
    return true;
}

}  // namespace xfile
