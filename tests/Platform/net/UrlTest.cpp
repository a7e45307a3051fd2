/*
 * Checks which texts Url::parse accepts, how it rewrites them, and how a reference is resolved
 * against a base address. Both tests walk a table in which an empty optional means the text must
 * be refused. Accepted addresses are compared as whole text, and the parse table also checks host,
 * port and path, so a part read wrongly shows even where the text comes out right.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/net/Url.h"

using velto::platform::Url;

// Addresses read as the wire reads them: the text shown is what a request is sent to.
TEST(Url, AddressesAreReadAndWrittenInTheirNormalForm) {
    struct Case {
        const char* text;
        std::optional<std::string> written;  // none: not an address
        std::string host = "";
        // Empty when the address names no port; the scheme's usual port isn't filled in.
        std::optional<int> port = std::nullopt;
        std::string path = "";
    };
    const std::vector<Case> cases{
        {"http://127.0.0.1:7480", "http://127.0.0.1:7480", "127.0.0.1", 7480, ""},
        {"HTTP://Studio.local:7480/api/v1/", "http://Studio.local:7480/api/v1/", "Studio.local", 7480, "/api/v1/"},
        {"http://127.1/", "http://127.0.0.1/", "127.0.0.1", {}, "/"},
        {"http://0x7f.0.0.1:80/x", "http://127.0.0.1:80/x", "127.0.0.1", 80, "/x"},
        {"http://[0:0::1]:7480/api", "http://[::1]:7480/api", "[::1]", 7480, "/api"},
        {"http://[fe80::1%25eth0]/", "http://[fe80::1]/", "[fe80::1]", {}, "/"},
        {"http://a:080/x", "http://a:80/x", "a", 80, "/x"},
        {"http://a:/x", "http://a/x", "a", {}, "/x"},
        {"http://host/a/../b/./c", "http://host/b/c", "host", {}, "/b/c"},
        {"http://host/..", "http://host/", "host", {}, "/"},
        {"http://host/a.b/c..d.", "http://host/a.b/c..d.", "host", {}, "/a.b/c..d."},
        {"http://host/.well-known/x/.", "http://host/.well-known/x/", "host", {}, "/.well-known/x/"},
        {"http://host/a/%2E%2E/b", "http://host/a/%2E%2E/b", "host", {}, "/a/%2E%2E/b"},
        {"https:///x", "https://x/", "x", {}, "/"},
        {"http:/host/x", "http://host/x", "host", {}, "/x"},
        {"http://user:pw@host/p?q#f", "http://user:pw@host/p?q#f", "host", {}, "/p"},
        {"http://host?", "http://host?", "host", {}, ""},
        {"http://1.2.3.256/", "http://1.2.3.256/", "1.2.3.256", {}, "/"},
        {"http://a:99999/", {}},
        {"http://host:-1/", {}},
        {"http://[::1/", {}},
        {"http://[::g]/", {}},
        {"http://h*st/", {}},
        {"http://ho st/", {}},
        {"http://host/a\tb", {}},
        {"http:////x", {}},
        {"http://:80/", {}},
        {"no scheme here", {}},
    };
    for (const auto& c : cases) {
        auto url = Url::parse(c.text);
        if (!c.written) {
            // The message reads the url only when the check fails, which is just when there is one
            // to read.
            EXPECT_FALSE(url) << c.text << " read as " << url->text();
            continue;
        }
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->text(), *c.written) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
    }
    // A file address has an empty host, and one that names a host is refused.
    auto file = Url::parse("file:///etc/passwd");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->host(), "");
    EXPECT_EQ(file->path(), "/etc/passwd");
    EXPECT_FALSE(Url::parse("file://elsewhere/etc/passwd"));
}

// Links and redirects are followed from the page that names them.
TEST(Url, ReferencesResolveAgainstTheirBase) {
    // The base has a user, a query and a fragment so the table can show what a reference inherits.
    // A new path drops the query, an empty reference keeps it, the fragment is never carried over,
    // and "//" with a new host drops the user too.
    auto base = Url::parse("https://user@releases.example/velto/mac/manifest.json?v=2#top");
    ASSERT_TRUE(base);
    // The base's folder is two levels deep, so "../../../../x" runs out of levels and stops at the
    // root.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"Velto-2.1.tar.xz", "https://user@releases.example/velto/mac/Velto-2.1.tar.xz"},
        {"../win/x.zip", "https://user@releases.example/velto/win/x.zip"},
        {"../../../../x", "https://user@releases.example/x"},
        {"/other", "https://user@releases.example/other"},
        {"//mirror.example/a", "https://mirror.example/a"},
        {"http://127.0.0.1:9/b", "http://127.0.0.1:9/b"},
        {"?v=3", "https://user@releases.example/velto/mac/manifest.json?v=3"},
        {"#notes", "https://user@releases.example/velto/mac/manifest.json?v=2#notes"},
        {"", "https://user@releases.example/velto/mac/manifest.json?v=2"},
        {"a b", std::nullopt},
        {"//", std::nullopt},
    };
    for (const auto& [reference, resolved] : cases) {
        auto url = base->resolving(reference);
        ASSERT_EQ(url.has_value(), resolved.has_value()) << reference;
        if (url) EXPECT_EQ(url->text(), *resolved) << reference;
    }
    // A base without a path still gets a slash between the host and the reference.
    EXPECT_EQ(Url::parse("http://host")->resolving("x")->text(), "http://host/x");
}
