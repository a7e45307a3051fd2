// Property lists as bundles carry them: every value kind, and the refusals of input that isn't one.

#include <gtest/gtest.h>

#include <string>

#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/PropertyList.h"
#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

// The text before the value is 43 bytes long, which matters to the tests that expect a byte
// position in the message: the value's first byte is byte 43, counted from 0.
std::string plist(const std::string& value) { return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">" + value + "</plist>"; }

// Arrays inside one another, the innermost empty, so the list's depth is exactly the number asked
// for.
std::string nested(std::size_t depth) {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += "<array>";
    for (std::size_t i = 0; i < depth; ++i) s += "</array>";
    return plist(s);
}

TEST(PropertyList, ReadsEveryKindOfValue) {
    // The layout is part of the test: spaces around -42 and line breaks inside the base64 are
    // skipped, and the CDATA section holding one space between two array items counts as blank,
    // not as loose text.
    auto read = readPropertyList(plist(R"(
<dict>
  <key>Label</key><string>com.example.a &amp; b</string>
  <key>Count</key><integer> -42 </integer>
  <key>Big</key><integer>0x7fffffffffffffff</integer>
  <key>Ratio</key><real>2.5</real>
  <key>On</key><true/>
  <key>Off</key><false/>
  <key>When</key><date>2024-05-01T10:20:30Z</date>
  <key>Bytes</key><data>
    aGVs
    bG8=
  </data>
  <key>List</key><array><string>a</string><![CDATA[ ]]><string><![CDATA[<b>]]></string></array>
  <key>Empty</key><dict/>
</dict>)"));
    ASSERT_TRUE(read) << read.error().message;
    const PropertyList& p = *read;
    EXPECT_EQ(p.text("Label"), "com.example.a & b");
    EXPECT_EQ(*p.find("Count")->integer(), -42);
    EXPECT_EQ(*p.find("Big")->integer(), INT64_MAX);
    EXPECT_EQ(std::get<double>(p.find("Ratio")->value()), 2.5);
    EXPECT_TRUE(*p.find("On")->boolean());
    EXPECT_FALSE(*p.find("Off")->boolean());
    EXPECT_EQ(std::get<Date>(p.find("When")->value()), *iso8601::withoutFraction("2024-05-01T10:20:30Z"));
    EXPECT_EQ(std::get<PropertyList::Data>(p.find("Bytes")->value()).bytes, "hello");
    ASSERT_TRUE(p.find("List")->array());
    // Item 1 is the second string, so the blank CDATA before it made no item of its own. Markup
    // inside CDATA stays text.
    EXPECT_EQ(*(*p.find("List")->array())[1].string(), "<b>");
    EXPECT_TRUE(p.find("Empty")->dictionary()->empty());
    EXPECT_EQ(p.find("Missing"), nullptr);
    EXPECT_EQ(p.text("Count"), std::nullopt) << "a number isn't text";
    // Only containers count: the outer dictionary is level 1, the array and the empty dictionary
    // inside it level 2, and the strings in the array add nothing.
    EXPECT_EQ(p.depth(), 2u);
}

TEST(PropertyList, ARepeatedKeyKeepsItsLastValueInItsFirstPlace) {
    auto read = readPropertyList(plist("<dict><key>a</key><string>1</string><key>b</key><string>2</string>"
                                       "<key>a</key><string>3</string></dict>"));
    ASSERT_TRUE(read);
    // Two entries, not three: the second "a" overwrites the value of the first and leaves "b"
    // behind it.
    ASSERT_EQ(read->dictionary()->size(), 2u);
    EXPECT_EQ(read->dictionary()->front().key, "a");
    EXPECT_EQ(read->text("a"), "3");

    // The same rule in a large dictionary, with repeats that also change the value's kind: k7 goes
    // from an integer to a string and k0 from an integer to true. Both must be found among 300
    // keys and replaced where they stand.
    std::string many;
    for (int i = 0; i < 300; ++i) many += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>";
    many += "<key>k7</key><string>again</string><key>k0</key><true/>";
    read = readPropertyList(plist("<dict>" + many + "</dict>"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->dictionary()->size(), 300u);
    EXPECT_EQ((*read->dictionary())[7].key, "k7");
    EXPECT_EQ(read->text("k7"), "again");
    EXPECT_EQ(*(*read->dictionary())[0].value.boolean(), true);
    // The last entry is still k299, so neither repeat was added at the end.
    EXPECT_EQ(*read->dictionary()->back().value.integer(), 299);
}

TEST(PropertyList, RefusesWhatIsNoPropertyList) {
    struct Case {
        std::string bytes;
        const char* why;
    };
    // Each row breaks one rule. The two long integers lie just outside 64 bits:
    // 9223372036854775808 is one above the largest value and -9223372036854775809 one below the
    // smallest. They get messages of their own, apart from text that is no integer at all.
    const Case cases[] = {
        {"", "isn't well-formed XML"},
        {"<plist><string>a</plist>", "isn't well-formed XML"},
        {"<dict/>", "it has no <plist> element"},
        {plist(""), "<plist> must hold exactly one value"},
        {plist("<string/><string/>"), "<plist> must hold exactly one value"},
        {plist("loose<string/>"), "there is text where <plist> holds only values"},
        {plist("<dict><string>a</string></dict>"), "a <dict> value has no <key> before it"},
        {plist("<dict><key>a</key></dict>"), "a <dict> key has no value after it"},
        {plist("<string><b/></string>"), "<string> holds another element"},
        {plist("<integer>12a</integer>"), "\"12a\" isn't an integer"},
        {plist("<integer>9223372036854775808</integer>"), "an integer is too large"},
        {plist("<integer>-9223372036854775809</integer>"), "an integer is too small"},
        {plist("<real>x</real>"), "\"x\" isn't a number"},
        {plist("<true>yes</true>"), "<true> isn't empty"},
        {plist("<date>yesterday</date>"), "\"yesterday\" isn't a date"},
        {plist("<data>!!</data>"), "<data> isn't base64"},
        {plist("<set/>"), "<set> isn't a property-list value"},
    };
    for (const Case& c : cases) {
        auto read = readPropertyList(c.bytes);
        // An accepted list ends the test here, since the lines below need an error to look at.
        ASSERT_FALSE(read) << c.bytes;
        // The reason is looked for anywhere in the message, so details around it may change; the
        // opening words are held to exactly.
        EXPECT_NE(read.error().message.find(c.why), std::string::npos) << c.bytes << " -> " << read.error().message;
        EXPECT_TRUE(read.error().message.starts_with("The property list can't be read: ")) << read.error().message;
    }
}

// A zero character would cut the text it stands in (an agent's argument "x&#0;y" would run as "x"): no
// text holds one, and a list that writes one is refused like a list with any other bad value.
TEST(PropertyList, AZeroCharacterRefusesTheList) {
    // Zero is written in decimal and in hexadecimal, with extra leading zeros, inside a value,
    // inside a key, and between a dictionary's elements where no text belongs. All give the same
    // message, so the zero is reported ahead of any complaint about its place.
    const std::string refused[] = {
        plist("<string>a&#0;b</string>"),
        plist("<string>&#x0;</string>"),
        plist("<array><string>ok</string><string>&#x0000;tail</string></array>"),
        plist("<dict><key>Program&#00;Arguments</key><string>x</string></dict>"),
        plist("<dict><key>ProgramArguments</key><array><string>x&#0;y</string></array></dict>"),
        plist("<dict>&#x0;<key>a</key><string>b</string></dict>"),
    };
    for (const auto& bytes : refused) {
        auto read = readPropertyList(bytes);
        // A wrongly accepted list is reported and skipped rather than ending the test, so the
        // other rows still run and error() isn't asked of a list that was read. A container has no
        // string to show.
        if (read) {
            ADD_FAILURE() << bytes << " read as " << (read->string() ? *read->string() : "a container");
            continue;
        }
        EXPECT_EQ(read.error().message, "The property list can't be read: it holds a zero character, which no text may.")
            << bytes;
    }
    // Text that only looks like a reference to zero is kept. Inside CDATA or a comment nothing is
    // a reference; "&amp;#0;" turns into "&#0;" once and isn't read again; a capital X or a
    // missing semicolon makes no reference either. The real "&#10;" among them still becomes a
    // line feed.
    struct Kept {
        std::string bytes;
        std::string text;
    } kept[] = {
        {plist("<string><![CDATA[a&#0;b]]></string>"), "a&#0;b"},
        {plist("<!-- &#0; --><string>a&amp;#0;b&#10;&#X0;&#0</string>"), "a&#0;b\n&#X0;&#0"},
    };
    for (const auto& k : kept) {
        auto read = readPropertyList(k.bytes);
        ASSERT_TRUE(read) << k.bytes << ": " << read.error().message;
        EXPECT_EQ(*read->string(), k.text) << k.bytes;
    }
}

// A reference to a surrogate or past U+10FFFF names no character: it would put bytes in the text that
// are no UTF-8, or (past 32 bits, where the reader's number wraps) another character than the one written.
TEST(PropertyList, AReferenceToNoCharacterRefusesTheList) {
    const std::string surrogate = "The property list can't be read: it holds a character reference to a surrogate, which no text may.";
    const std::string past = "The property list can't be read: it holds a character reference past U+10FFFF, which no text may.";
    // 55296 is 0xD800, the first surrogate, and 1114112 is 0x110000, one past the last character.
    // The larger numbers show what wrapping at 32 bits would do: 4294967296 is 2^32 and would
    // become 0, and 4294967361 is 2^32 + 65 and would pass as "A". The 5000 nines fit no integer
    // type, while leading zeros alone don't make a number large.
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {plist("<string>&#xD800;</string>"), surrogate},
        {plist("<string>a&#xdfff;b</string>"), surrogate},
        {plist("<string>&#55296;</string>"), surrogate},
        {plist("<dict><key>k&#xDBFF;</key><string>x</string></dict>"), surrogate},
        {plist("<string>&#1114112;</string>"), past},
        {plist("<string>&#x110000;</string>"), past},
        {plist("<array><string>&#x0000000000110000;</string></array>"), past},
        {plist("<string>a&#4294967296;b</string>"), past},
        {plist("<string>&#4294967361;</string>"), past},
        {plist("<string>&#" + std::string(5000, '9') + ";</string>"), past},
    };
    for (const auto& c : cases) {
        auto read = readPropertyList(c.bytes);
        if (read) {
            // Cut to 200 bytes because one of the lists holds 5000 digits.
            ADD_FAILURE() << c.bytes.substr(0, 200) << " read as " << (read->string() ? *read->string() : "a container");
            continue;
        }
        EXPECT_EQ(read.error().message, c.message) << c.bytes.substr(0, 200);
    }
    // Their neighbours are characters.
    struct Kept {
        std::string bytes;
        std::string text;
    } kept[] = {
        {plist("<string>&#xD7FF;&#xE000;&#x10FFFF;&#1114111;&#x0041;</string>"), "\uD7FF\uE000\U0010FFFF\U0010FFFFA"},
        {plist("<string>&#XD800;&#xD800</string>"), "&#XD800;&#xD800"},
    };
    for (const auto& k : kept) {
        auto read = readPropertyList(k.bytes);
        ASSERT_TRUE(read) << k.bytes << ": " << read.error().message;
        EXPECT_EQ(*read->string(), k.text) << k.bytes;
    }
}

// XML has no place for the C0 controls but tab, line feed and carriage return, nor for U+FFFE and U+FFFF,
// whether written raw or by reference; and a list read as UTF-8 holds nothing that isn't. Such a list is
// refused with the character (or the byte) and where it stands, never read with a text no list may hold.
TEST(PropertyList, ACharacterXmlForbidsOrBytesThatArentUtf8RefuseTheList) {
    const std::string start = "The property list can't be read: ";
    auto reference = [&](const char* point) {
        return start + "it holds a character reference to " + point + ", which XML forbids.";
    };
    // The place is the first spot where the written bytes occur, counted from 0 over the whole
    // list, so those bytes mustn't also occur earlier in it. For the first list below it is 43 + 8
    // for "<string>" + 1 for "a", byte 52.
    auto raw = [&](const std::string& bytes, const char* point, const std::string& written) {
        return start + "it holds " + point + " at byte " + std::to_string(bytes.find(written)) + ", which XML forbids.";
    };
    // The place named is the first byte of the faulty sequence, not the byte at which it goes
    // wrong: for a character cut short after two bytes it is the lead byte.
    auto notUtf8 = [&](const std::string& bytes, const std::string& written) {
        return start + "it holds bytes that aren't UTF-8 at byte " + std::to_string(bytes.find(written)) +
               ", which a list in UTF-8 may not.";
    };
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and "\x01b" would be the single byte 0x1B. The later lists hold, in turn, U+FFFE and U+FFFF
    // in UTF-8, a lone Latin-1 byte, an encoded surrogate, a slash spelled in two bytes, a value
    // past U+10FFFF, and a character missing its last byte. The final one puts its bad byte in a
    // comment, which is refused too.
    const std::string control = plist("<string>a\x01" "b</string>"), escape = plist("<string>\x1b[2J</string>"),
                      inKey = plist("<dict><key>k\x1f</key><string>x</string></dict>"),
                      reversed = plist("<string>\xef\xbf\xbe</string>"), last = plist("<string>a\xef\xbf\xbf</string>"),
                      latin = plist("<string>caf\xe9</string>"), surrogate = plist("<string>\xed\xa0\x80</string>"),
                      overlong = plist("<string>\xc0\xaf</string>"), past = plist("<string>\xf4\x90\x80\x80</string>"),
                      cut = plist("<string>\xe2\x82</string>"), comment = plist("<!-- \xff --><string>x</string>");
    // A reference is reported by its character alone, a raw character or byte with its place as
    // well. The character is written with at least four hex digits however the list wrote it:
    // "&#x8;" is reported as U+0008 and "&#65535;" as U+FFFF.
    struct Case {
        std::string bytes;
        std::string message;
    } cases[] = {
        {plist("<string>a&#1;b</string>"), reference("U+0001")},
        {plist("<string>&#x1F;</string>"), reference("U+001F")},
        {plist("<string>&#x8;</string>"), reference("U+0008")},
        {plist("<string>&#xFFFE;</string>"), reference("U+FFFE")},
        {plist("<string>&#65535;</string>"), reference("U+FFFF")},
        {plist("<dict><key>k&#x0B;</key><string>x</string></dict>"), reference("U+000B")},
        {control, raw(control, "U+0001", "\x01")},
        {escape, raw(escape, "U+001B", "\x1b")},
        {inKey, raw(inKey, "U+001F", "\x1f")},
        {reversed, raw(reversed, "U+FFFE", "\xef")},
        {last, raw(last, "U+FFFF", "\xef")},
        {latin, notUtf8(latin, "\xe9")},
        {surrogate, notUtf8(surrogate, "\xed")},
        {overlong, notUtf8(overlong, "\xc0")},
        {past, notUtf8(past, "\xf4")},
        {cut, notUtf8(cut, "\xe2")},
        {comment, notUtf8(comment, "\xff")},
    };
    for (const auto& c : cases) {
        auto read = readPropertyList(c.bytes);
        if (read) {
            ADD_FAILURE() << c.bytes << " read as " << (read->string() ? *read->string() : "a container");
            continue;
        }
        EXPECT_EQ(read.error().message, c.message) << c.bytes;
    }
    // Their neighbours are characters a text may hold.
    auto read =
        readPropertyList(plist("<string>&#9;&#10;&#13;&#x20;&#xFFFD;&#x10000;&#x7F;\t\n\u00e9\ufffd\U00010000\x7f</string>"));
    ASSERT_TRUE(read) << read.error().message;
    // The first half came from references and the second from raw characters. Carriage return is
    // tried only as a reference, because XML turns a raw one into a line feed. U+007F is a control
    // character too, but not one that XML forbids.
    EXPECT_EQ(*read->string(), "\t\n\r \ufffd\U00010000\x7f\t\n\u00e9\ufffd\U00010000\x7f");
}

TEST(PropertyList, NestingIsBoundedAtItsLimit) {
    // The limit itself is allowed: 64 levels are read and 65 are refused.
    auto deepest = readPropertyList(nested(PropertyList::deepestNesting));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->depth(), PropertyList::deepestNesting);
    auto deeper = readPropertyList(nested(PropertyList::deepestNesting + 1));
    ASSERT_FALSE(deeper);
    // The number is spelled out here while the lists follow the constant, so a change of the limit
    // has to change this text as well.
    EXPECT_EQ(deeper.error().message, "The property list can't be read: it nests deeper than 64 levels.");
    // Far deeper than any stack would take if each level were a call: refused just the same.
    EXPECT_FALSE(readPropertyList(nested(200000)));
}

TEST(PropertyList, EntitiesOfADocumentTypeAreNotExpanded) {
    auto read = readPropertyList("<!DOCTYPE plist [<!ENTITY big \"x\">]><plist><string>&big;</string></plist>");
    ASSERT_TRUE(read) << read.error().message;
    // The entity is declared as "x", yet its name stays in the text as written and the list is
    // still read. With no expansion, a short declaration can't grow into a huge text.
    EXPECT_EQ(*read->string(), "&big;");
}

TEST(BundleFacts, ReadTheInformationListOfABundle) {
    test::TempDir dir;
    dir.write("A.app/Contents/Info.plist",
              plist("<dict><key>CFBundleIdentifier</key><string>com.example.a</string>"
                    "<key>CFBundleVersion</key><string>7</string>"
                    "<key>VeltoTeamIdentifier</key><string>TEAM123456</string></dict>"));
    // A well-formed list whose top value is an array, so it has no keys to look up. It must answer
    // like Missing.app, which has no list at all: with no value rather than an error.
    dir.write("B.app/Contents/Info.plist", plist("<array/>"));
    const auto a = BundleFacts::at(dir / "A.app");
    EXPECT_EQ(a.identifier(), "com.example.a");
    EXPECT_EQ(a.version(), "7");
    EXPECT_EQ(teamIdentifierFromInfo((dir / "A.app").string()), "TEAM123456");
    for (const char* other : {"B.app", "Missing.app"}) {
        const auto facts = BundleFacts::at(dir / other);
        EXPECT_EQ(facts.identifier(), std::nullopt) << other;
        EXPECT_EQ(teamIdentifierFromInfo((dir / other).string()), std::nullopt) << other;
    }
}

TEST(BundleFacts, TheBundleOfAnExecutable) {
    // The answer is the innermost bundle, so an extension inside an application gives the .appex
    // and not the .app around it. Outside a bundle it is the folder that holds the executable.
    EXPECT_EQ(bundlePathOf("/Applications/Velto Connect.app/Contents/MacOS/Velto Connect"),
              "/Applications/Velto Connect.app");
    EXPECT_EQ(bundlePathOf("/Applications/Velto.app/Contents/PlugIns/VeltoMacWidgets.appex/Contents/MacOS/velto-widgets"),
              "/Applications/Velto.app/Contents/PlugIns/VeltoMacWidgets.appex");
    EXPECT_EQ(bundlePathOf("/opt/velto/bin/velto-connect"), "/opt/velto/bin");
    EXPECT_EQ(bundlePathOf("/opt/Contents/MacOS/tool"), "/opt/Contents/MacOS") << "no .app around it";
}

TEST(BundleFacts, TheExecutableOfAProcess) {
    auto self = executablePath(::getpid());
    ASSERT_TRUE(self);
    // The kernel's own link for this process is the reference to compare with.
    EXPECT_EQ(*self, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(executablePath(-5), std::nullopt);
}

// An update swaps the file under a running program: it still runs from the path it had.
TEST(BundleFacts, AProgramWhoseFileWasSwappedRunsFromItsPath) {
    test::TempDir dir;
    const std::filesystem::path program = dir / "velto connect";
    // A copy, so that the test can replace and remove the file while it runs.
    std::filesystem::copy_file("/bin/sleep", program);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child does nothing but start the program. Should that fail, _exit leaves without running
    // destructors, so the child can't delete the folder its parent is still using.
    if (pid == 0) {
        // The name passed on is plain "sleep", so the path expected below can't be taken from the
        // program's arguments. The 30 seconds bound how long it lives if the test stops early.
        const char* argv[] = {"sleep", "30", nullptr};
        ::execv(program.c_str(), const_cast<char* const*>(argv));
        ::_exit(127);
    }
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    // Until execv takes effect the child is still the test program, and asking then would give
    // that program's path. The loop waits for the link to name the copy. waitpid returns 0 while
    // the child runs, so a failed start ends the test instead of looping forever. With an error
    // code, a link that can't be read gives an empty path and another round instead of an
    // exception.
    for (std::error_code ec; std::filesystem::read_symlink(exe, ec) != program;) {
        ASSERT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "sleep didn't start";
        std::this_thread::yield();
    }
    EXPECT_EQ(programFileOf(pid), program);
    std::filesystem::copy_file("/bin/sleep", dir / "new");
    // The rename puts a new file under the old name, while the process keeps running from the old
    // one. Linux then adds " (deleted)" to the path in the process's exe link, which must not show
    // up in the answers below.
    std::filesystem::rename(dir / "new", program);
    EXPECT_EQ(programFileOf(pid), program) << "the old file, replaced";
    EXPECT_EQ(executablePath(pid), program.string());
    // Now nothing stands at that path, so the answer can't depend on finding a file there.
    std::filesystem::remove(program);
    EXPECT_EQ(programFileOf(pid), program) << "the old file, removed";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace velto::platform
