/*
 * Decides whether a downloaded file may be installed, by checking a detached signature over its
 * whole content. The check goes from cheap to costly: it reads the signature, decodes the key,
 * gets the crypto calls, and only then maps the file and verifies it. Each step that fails returns
 * the sentence to show, so an empty optional is the only sign of success.
 */
#include "VeltoKit/updater/ReleaseSignature.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/LazyCrypto.h"

namespace velto::kit::ReleaseSignature {

namespace {

const char* const unsignedWords = "The download isn't signed, so it was not installed.";
const char* const badSignatureWords = "The download's signature doesn't check out, so it was not installed.";
const char* const otherTeamWords = "The download isn't signed by the same team as this app, so it was not installed.";

// The file's bytes mapped for reading; empty files map to nothing.
struct Mapped {
    int fd = -1;
    void* data = MAP_FAILED;
    std::size_t size = 0;
    bool ok = false;
    explicit Mapped(const std::filesystem::path& path) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
        size = static_cast<std::size_t>(st.st_size);
        // mmap refuses a length of zero, so an empty file is accepted here with data left at
        // MAP_FAILED; the destructor then skips munmap, and bytes() gives null with size 0.
        if (size == 0) {
            ok = true;
            return;
        }
        data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ok = data != MAP_FAILED;
    }
    ~Mapped() {
        if (data != MAP_FAILED) ::munmap(data, size);
        if (fd >= 0) ::close(fd);
    }
    const unsigned char* bytes() const { return size ? static_cast<const unsigned char*>(data) : nullptr; }
};

}  // namespace

std::string teamKey(const platform::UserDefaults& defaults) {
    // A setting that is text but no key doesn't fall back to the built-in one; problem() then
    // refuses every file.
    if (auto key = defaults.getString(teamKeyKey)) return *key;
    return builtInTeamKey;
}

std::filesystem::path signatureFile(const std::filesystem::path& file) {
    auto sig = file;
    sig += ".sig";
    return sig;
}

std::optional<std::string> problem(const std::filesystem::path& file, std::string_view teamKeyBase64) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(signatureFile(file), ec)) return unsignedWords;
    // One byte past the 64 is asked for, so a longer file can't pass as its first 64 bytes.
    auto signature = platform::readFile(signatureFile(file), signatureSize + 1);
    if (!signature || signature->size() != signatureSize) return badSignatureWords;
    auto key = platform::base64Decode(teamKeyBase64);
    if (!key || key->size() != 32) return badSignatureWords;
    const platform::CryptoCalls* ssl = platform::cryptoCalls();
    if (!ssl)
        return std::string(platform::noCryptoWords) + ", so the download's signature couldn't be checked and it was not installed.";
    // The calls come from a table of function pointers, so each owner carries its free function
    // from that table.
    std::unique_ptr<EVP_PKEY, decltype(ssl->EVP_PKEY_free)> pkey(
        ssl->EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()),
                                    key->size()),
        ssl->EVP_PKEY_free);
    if (!pkey) return badSignatureWords;
    Mapped bytes(file);
    if (!bytes.ok) return badSignatureWords;
    std::unique_ptr<EVP_MD_CTX, decltype(ssl->EVP_MD_CTX_free)> context(ssl->EVP_MD_CTX_new(), ssl->EVP_MD_CTX_free);
    // Ed25519 hashes inside the scheme, so the digest type stays null. It also verifies in a
    // single call over the whole message, which is why the file is mapped in one piece.
    if (!context || ssl->EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return badSignatureWords;
    const int verified = ssl->EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                                          signature->size(), bytes.bytes(), bytes.size);
    // Only 1 means verified; 0 is a mismatch and a negative value an error. A changed file and
    // another team's signature both end here.
    if (verified != 1) return otherTeamWords;
    return std::nullopt;
}

}  // namespace velto::kit::ReleaseSignature
