/*
 * Parses the text form of a .x mesh into a Model in two layers. A Lexer splits the text after the
 * fixed header into names, numbers, quoted strings and four punctuation tokens, counting lines as
 * it goes. A Parser holds one token of lookahead and walks a fixed grammar: one Mesh with
 * positions and faces, then the normal, texture-coordinate and material blocks. Every step returns
 * false at the first mismatch, after recording the current token's line and what was expected
 * there in Parser::error. ParseX checks the header and clears the Model before parsing; LoadX
 * reads a whole file and hands it to ParseX.
 */
#include "xfile_reader.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace xcheck {
namespace {

// Bad carries its message in text instead of stopping the lexer; no grammar rule accepts it, so
// the parser fails there and reports that message as the token it found.
enum class Tok { Name, Number, String, LBrace, RBrace, Semi, Comma, End, Bad };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    int line = 0;
};

// s_ is a reference, so the string given to the constructor must outlive the Lexer; ParseX keeps
// body alive for as long as the Parser exists.
class Lexer {
public:
    explicit Lexer(const std::string& s) : s_(s) {}

    Token Next() {
        SkipSpace();
        Token t;
        t.line = line_;
        // At the end of input the default token (End, empty text) comes back, and every later call
        // returns it again.
        if (pos_ >= s_.size()) return t;
        char c = s_[pos_];
        auto single = [&](Tok k) {
            t.kind = k;
            t.text = std::string(1, c);
            ++pos_;
            return t;
        };
        if (c == '{') return single(Tok::LBrace);
        if (c == '}') return single(Tok::RBrace);
        if (c == ';') return single(Tok::Semi);
        if (c == ',') return single(Tok::Comma);
        if (c == '"') {
            size_t end = s_.find('"', pos_ + 1);
            // A string must close on its own line: a newline before the closing quote, or no
            // closing quote at all, gives Bad. There are no escapes, so the first quote after the
            // opening one ends the string.
            if (end == std::string::npos || s_.find('\n', pos_) < end) {
                t.kind = Tok::Bad;
                t.text = "unterminated string";
                return t;
            }
            t.kind = Tok::String;
            t.text = s_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return t;
        }
        // Only the shape of a number is gathered here, not checked: "1.5e-3" is one token, "1-2"
        // lexes as "1" then "-2", and "-" or "1..2" also become Number tokens, which Float then
        // refuses.
        if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = pos_++;
            while (pos_ < s_.size() &&
                   (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' ||
                    s_[pos_] == 'e' || s_[pos_] == 'E' ||
                    ((s_[pos_] == '-' || s_[pos_] == '+') && (s_[pos_ - 1] == 'e' || s_[pos_ - 1] == 'E'))))
                ++pos_;
            t.kind = Tok::Number;
            t.text = s_.substr(start, pos_ - start);
            return t;
        }
        // A name starts with a letter or '_', so "MeshNormals" is one token, while "e5" is a name
        // rather than a number.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t start = pos_;
            while (pos_ < s_.size() &&
                   (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
                ++pos_;
            t.kind = Tok::Name;
            t.text = s_.substr(start, pos_ - start);
            return t;
        }
        t.kind = Tok::Bad;
        t.text = std::string("unexpected character '") + c + "'";
        return t;
    }

private:
    // Only '\n' advances line_; '\r' counts as plain space, so CRLF files report the same line
    // numbers.
    void SkipSpace() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else {
                break;
            }
        }
    }

    const std::string& s_;
    size_t pos_ = 0;
    // The body starts right after the header on the file's first line, so counting from 1 keeps
    // line numbers in step with the file.
    int line_ = 1;
};

class Parser {
public:
    // Priming cur_ here is what makes every rule look at cur_ first and call Advance only after
    // accepting the token.
    explicit Parser(const std::string& body) : lex_(body) { Advance(); }

    bool ParseFile(Model* m) {
        if (!ExpectName("Mesh")) return false;
        // The mesh name is optional; "Mesh {" parses with meshName left empty.
        if (cur_.kind == Tok::Name) {
            m->meshName = cur_.text;
            Advance();
        }
        if (!Expect(Tok::LBrace, "'{' after Mesh")) return false;
        uint32_t nv = 0, nf = 0;
        if (!Count(&nv, "vertex count")) return false;
        if (!VectorArray(nv, &m->positions)) return false;
        if (!Count(&nf, "face count")) return false;
        if (!FaceArray(nf, &m->faces)) return false;
        bool normals = false, uvs = false, mats = false;
        while (cur_.kind == Tok::Name) {
            std::string what = cur_.text;
            Advance();
            if (!Expect(Tok::LBrace, "'{' after " + what)) return false;
            if (what == "MeshNormals" && !normals) {
                normals = true;
                uint32_t n = 0, f = 0;
                if (!Count(&n, "normal count") || !VectorArray(n, &m->normals)) return false;
                if (!Count(&f, "normal face count") || !FaceArray(f, &m->normalFaces)) return false;
            } else if (what == "MeshTextureCoords" && !uvs) {
                uvs = true;
                uint32_t n = 0;
                if (!Count(&n, "texture coordinate count")) return false;
                // Each pair is "u;v;", followed by ',' or ';'. When n is 0 no separator is read at
                // all.
                for (uint32_t i = 0; i < n; ++i) {
                    std::array<double, 2> uv{};
                    if (!Float(&uv[0]) || !Semi() || !Float(&uv[1]) || !Semi()) return false;
                    if (!ArraySep(i, n)) return false;
                    m->uvs.push_back(uv);
                }
            } else if (what == "MeshMaterialList" && !mats) {
                mats = true;
                uint32_t nm = 0, ni = 0;
                // The header is "materials;entries;" and the entries are written "0,1,1;", with
                // the final ';' taking the place of the array separator.
                if (!Count(&nm, "material count") || !Count(&ni, "material face count")) return false;
                for (uint32_t i = 0; i < ni; ++i) {
                    uint32_t v = 0;
                    if (!UInt(&v)) return false;
                    if (!Expect(i + 1 < ni ? Tok::Comma : Tok::Semi, "separator in the face material list"))
                        return false;
                    m->faceMaterials.push_back(v);
                }
                for (uint32_t i = 0; i < nm; ++i) {
                    Material mat;
                    // Materials must be inline and unnamed: "Material {" must follow directly, and
                    // the record is the 4-value diffuse record, then "power;", then the 3-value
                    // specular and emissive records.
                    if (!ExpectName("Material") || !Expect(Tok::LBrace, "'{' after Material")) return false;
                    if (!Record(mat.diffuse.data(), 4) || !Float(&mat.power) || !Semi() ||
                        !Record(mat.specular.data(), 3) || !Record(mat.emissive.data(), 3))
                        return false;
                    // A name at this point must be TextureFilename, holding one quoted string
                    // followed by ';'.
                    if (cur_.kind == Tok::Name) {
                        if (!ExpectName("TextureFilename") ||
                            !Expect(Tok::LBrace, "'{' after TextureFilename"))
                            return false;
                        if (cur_.kind != Tok::String) return Fail("a quoted texture file name");
                        mat.hasTexture = true;
                        mat.texture = cur_.text;
                        Advance();
                        if (!Semi() || !Expect(Tok::RBrace, "'}' closing TextureFilename")) return false;
                    }
                    if (!Expect(Tok::RBrace, "'}' closing Material")) return false;
                    m->materials.push_back(mat);
                }
            } else {
                // An unknown block or a repeated known one stops the parse, and the message names
                // it.
                return Fail("a known, not repeated block instead of " + what);
            }
            if (!Expect(Tok::RBrace, "'}' closing " + what)) return false;
        }
        if (!Expect(Tok::RBrace, "'}' closing Mesh")) return false;
        // Nothing may follow the Mesh's closing brace, so a second top-level object fails.
        if (cur_.kind != Tok::End) return Fail("end of file");
        if (!normals || !uvs || !mats) return Fail("MeshNormals, MeshTextureCoords and MeshMaterialList");
        return true;
    }

    std::string error;

private:
    void Advance() { cur_ = lex_.Next(); }

    bool Fail(const std::string& expected) {
        std::ostringstream os;
        os << "line " << cur_.line << ": expected " << expected << ", found '" << cur_.text << "'";
        error = os.str();
        return false;
    }
    bool Expect(Tok kind, const std::string& what) {
        if (cur_.kind != kind) return Fail(what);
        Advance();
        return true;
    }
    bool ExpectName(const std::string& name) {
        if (cur_.kind != Tok::Name || cur_.text != name) return Fail(name);
        Advance();
        return true;
    }
    bool Semi() { return Expect(Tok::Semi, "';'"); }
    // strtod must consume the whole token: "1.2.3" stops at the second '.', so it fails as
    // malformed.
    bool Float(double* v) {
        if (cur_.kind != Tok::Number) return Fail("a number");
        char* end = nullptr;
        *v = std::strtod(cur_.text.c_str(), &end);
        if (*end != '\0') return Fail("a well-formed number");
        Advance();
        return true;
    }
    // Only plain digits pass, so "-1", "3.0" and "1e2" all fail.
    bool UInt(uint32_t* v) {
        if (cur_.kind != Tok::Number || cur_.text.find_first_not_of("0123456789") != std::string::npos)
            return Fail("an unsigned integer");
        *v = static_cast<uint32_t>(std::strtoul(cur_.text.c_str(), nullptr, 10));
        Advance();
        return true;
    }
    bool Count(uint32_t* v, const std::string& what) {
        // This check comes first so that a missing count names what was wanted, for example
        // "vertex count", rather than the generic integer message.
        if (cur_.kind != Tok::Number) return Fail(what);
        return UInt(v) && Semi();
    }
    // After element i of n: ',' between elements, ';' after the last.
    bool ArraySep(uint32_t i, uint32_t n) {
        return Expect(i + 1 < n ? Tok::Comma : Tok::Semi,
                      i + 1 < n ? "',' between elements" : "';' ending the array");
    }
    // Each value ends with ';' and one more ';' ends the record, so a diffuse record reads
    // "1;0.5;0;1;;".
    bool Record(double* v, int n) {
        for (int i = 0; i < n; ++i)
            if (!Float(&v[i]) || !Semi()) return false;
        return Semi();
    }
    // One element reads "x;y;z;" followed by ',' or ';', for example "1;2;3;,".
    bool VectorArray(uint32_t n, std::vector<V3>* out) {
        for (uint32_t i = 0; i < n; ++i) {
            V3 v;
            if (!Float(&v.x) || !Semi() || !Float(&v.y) || !Semi() || !Float(&v.z) || !Semi()) return false;
            if (!ArraySep(i, n)) return false;
            out->push_back(v);
        }
        return true;
    }
    // One face reads "k;i0,...;" and then the array separator, for example "3;0,1,2;,". A face
    // with k = 0 reads just "0;".
    bool FaceArray(uint32_t n, std::vector<std::vector<uint32_t>>* out) {
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t k = 0;
            if (!UInt(&k) || !Semi()) return false;
            std::vector<uint32_t> idx;
            for (uint32_t j = 0; j < k; ++j) {
                uint32_t v = 0;
                if (!UInt(&v)) return false;
                if (!Expect(j + 1 < k ? Tok::Comma : Tok::Semi, "separator in a face")) return false;
                idx.push_back(v);
            }
            if (!ArraySep(i, n)) return false;
            out->push_back(idx);
        }
        return true;
    }

    Lexer lex_;
    Token cur_;
};

}  // namespace

// The header must be the very first bytes, with no leading whitespace. Text shorter than the
// header compares unequal and fails here.
bool ParseX(const std::string& text, Model* out, std::string* error) {
    static const std::string kHeader = "xof 0303txt 0032";
    if (text.compare(0, kHeader.size(), kHeader) != 0) {
        *error = "missing header \"" + kHeader + "\"";
        return false;
    }
    *out = Model();
    std::string body = text.substr(kHeader.size());
    Parser p(body);
    if (!p.ParseFile(out)) {
        *error = p.error;
        return false;
    }
    return true;
}

bool LoadX(const std::string& path, Model* out, std::string* error) {
    // Binary mode hands the bytes to the lexer unchanged, with any '\r' left in.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseX(ss.str(), out, error);
}

}  // namespace xcheck
