#pragma once
// Releases made in a test: application folders, archives written with libarchive, a signing key of the
// test's own, and a loopback release server that serves them.

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/foundation/ThreadAnnotations.h"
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

// One member of an archive a test writes.
struct Member {
    std::string name;
    // 'f' file, 'd' folder, 'l' symbolic link, 'h' hard link, 'p' pipe, 'c' character device.
    char type = 'f';
    // A file's bytes; a link's target.
    std::string data;
    int mode = 0644;
    // A file's size when it is more than its bytes: a sparse file, its bytes first and a hole after.
    std::int64_t size = -1;
};

// Writes the members in their order: zip for ".zip", plain tar for ".tar", else tar compressed with xz.
inline bool writeArchive(const std::filesystem::path& to, const std::vector<Member>& members) {
    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_new(), archive_write_free);
    const std::string name = to.filename().string();
    if (name.ends_with(".zip")) {
        archive_write_set_format_zip(out.get());
    } else {
        archive_write_set_format_pax_restricted(out.get());
        if (!name.ends_with(".tar")) archive_write_add_filter_xz(out.get());
    }
    if (archive_write_open_filename(out.get(), to.c_str()) != ARCHIVE_OK) return false;
    for (const auto& m : members) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), m.name.c_str());
        archive_entry_set_perm(entry.get(), m.mode);
        archive_entry_set_mtime(entry.get(), 1700000000, 0);
        switch (m.type) {
            case 'd': archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
            case 'l':
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), m.data.c_str());
                break;
            case 'h':
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), m.data.c_str());
                break;
            case 'p': archive_entry_set_filetype(entry.get(), AE_IFIFO); break;
            case 'c':
                archive_entry_set_filetype(entry.get(), AE_IFCHR);
                archive_entry_set_rdev(entry.get(), makedev(1, 3));
                break;
            default:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_size(entry.get(), la_int64_t(m.data.size()));
                if (m.size > std::int64_t(m.data.size())) {
                    archive_entry_set_size(entry.get(), m.size);
                    archive_entry_sparse_add_entry(entry.get(), 0, la_int64_t(m.data.size()));
                }
        }
        if (archive_write_header(out.get(), entry.get()) != ARCHIVE_OK) return false;
        if (m.type == 'f' && !m.data.empty() &&
            archive_write_data(out.get(), m.data.data(), m.data.size()) != la_ssize_t(m.data.size()))
            return false;
    }
    return archive_write_close(out.get()) == ARCHIVE_OK;
}

// The members of a folder on disk, named from `as` ("Velto Connect.app/..."), parents first.
inline std::vector<Member> membersOf(const std::filesystem::path& folder, const std::string& as) {
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const auto& e : fs::recursive_directory_iterator(folder)) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::vector<Member> out{{as, 'd', "", 0755}};
    for (const auto& p : paths) {
        const std::string name = as + "/" + p.lexically_relative(folder).string();
        const auto mode = int(fs::symlink_status(p).permissions() & fs::perms::mask);
        if (fs::is_symlink(p))
            out.push_back({name, 'l', fs::read_symlink(p).string(), 0777});
        else if (fs::is_directory(p))
            out.push_back({name, 'd', "", mode});
        else
            out.push_back({name, 'f', readWholeFile(p), mode});
    }
    return out;
}

// A release archive of the application folder `app`, its members renamed by `rename` when given.
inline bool archiveApp(const std::filesystem::path& to, const std::filesystem::path& app,
                       const std::function<std::string(const std::string&)>& rename = {},
                       std::vector<Member> before = {}, const std::vector<Member>& after = {}) {
    auto members = membersOf(app, app.filename().string());
    if (rename)
        for (auto& m : members) m.name = rename(m.name);
    members.insert(members.begin(), before.begin(), before.end());
    members.insert(members.end(), after.begin(), after.end());
    return writeArchive(to, members);
}

// Holds the first caller of `pass` on its thread until `release`; later callers go straight through.
class Gate {
public:
    // True for the first caller, once released.
    bool pass() {
        platform::MutexLock guard(lock_);
        if (++calls_ > 1) return false;
        held_ = true;
        changed_.notify_all();
        guard.wait(changed_, [this]() REQUIRES(lock_) { return open_; });
        left_ = true;
        return true;
    }
    void release() {
        platform::MutexLock guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    bool held() {
        platform::MutexLock guard(lock_);
        return held_;
    }
    bool left() {
        platform::MutexLock guard(lock_);
        return left_;
    }

private:
    platform::Mutex lock_;
    std::condition_variable changed_;
    int calls_ GUARDED_BY(lock_) = 0;
    bool held_ GUARDED_BY(lock_) = false;
    bool open_ GUARDED_BY(lock_) = false;
    bool left_ GUARDED_BY(lock_) = false;
};

// Runs a shell command line of the test's own; true on status 0.
inline bool sh(const std::string& line) { return std::system(line.c_str()) == 0; }

inline std::string shellQuoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace velto::test
