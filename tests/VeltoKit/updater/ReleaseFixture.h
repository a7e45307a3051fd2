#pragma once
// Releases made in a test: application folders, archives made with the real bsdtar, a signing key of
// the test's own, and a loopback release server that serves them.

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Platform/defaults/MemoryDefaults.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/TempDir.h"

namespace velto::test {

// An Ed25519 key pair; `publicBase64` is what "updates.teamKey" holds.
class SigningKey {
public:
    SigningKey() {
        EVP_PKEY* key = nullptr;
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
        key_.reset(key);
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &length);
        unsigned char text[64] = {};
        EVP_EncodeBlock(text, raw, 32);
        publicBase64 = reinterpret_cast<char*>(text);
    }
    std::string sign(const std::string& bytes) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        std::string sig(64, '\0');
        size_t length = sig.size();
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return sig;
    }
    std::string publicBase64;

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
};

inline std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// "<folder>/<name>.app" with its information list and a program that writes `marker` when it runs.
inline std::filesystem::path makeApp(const std::filesystem::path& folder, const std::string& name,
                                     const std::string& id, const std::string& version,
                                     const std::string& marker = "/dev/null") {
    auto app = folder / (name + ".app");
    std::filesystem::create_directories(app / "Contents" / "MacOS");
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>" + id + "</string>"
        "<key>CFBundleShortVersionString</key><string>" + version + "</string>"
        "<key>CFBundleExecutable</key><string>" + name + "</string></dict></plist>\n";
    {
        std::ofstream(app / "Contents" / "Info.plist") << plist;
        std::ofstream(app / "Contents" / "MacOS" / name) << "#!/bin/sh\necho " + version + " > '" + marker + "'\n";
    }
    std::filesystem::permissions(app / "Contents" / "MacOS" / name, std::filesystem::perms(0755));
    return app;
}

// Runs a shell command line of the test's own; true on status 0.
inline bool sh(const std::string& line) { return std::system(line.c_str()) == 0; }

inline std::string shellQuoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace velto::test
