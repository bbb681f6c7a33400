// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "token/TokenUri.h"

namespace {
using Wanted = std::vector<std::pair<std::string, std::string>>;

// Every entry gets the same slot name "Reader 0" and slot id 1732, so the slot-description and
// slot-id cases further down match each entry built here; only the label, serial, manufacturer and
// model differ between entries.
TTokenEntry Entry(const std::string& label, const std::string& serial, const std::string& manufacturer,
                  const std::string& model)
{
    TTokenEntry entry;
    entry.label = label;
    entry.serial = serial;
    entry.manufacturer = manufacturer;
    entry.model = model;
    entry.slot = "Reader 0";
    entry.slotId = 1732;
    return entry;
}

// Pairs an entry with the exact text TokenUriOf must print for it, attribute order included.
struct PrintCase {
    TTokenEntry entry;
    std::string uri;
};

TEST(TokenUri, PrintsTheTokenAttributesPercentEncodedAndReadsThemBack)
{
    // The third case shows each of ; = ? % / & space and # percent-encoded, while the last keeps -
    // _ . and ~ as they are, and leaves out the empty label and manufacturer.
    const PrintCase cases[] = {
        {Entry("tokencert", "5a3b9c1d", "SoftHSM project", "SoftHSM v2"),
         "pkcs11:token=tokencert;serial=5a3b9c1d;manufacturer=SoftHSM%20project;model=SoftHSM%20v2"},
        // Cyrillic as UTF-8 bytes; the characters that split a URI or start an escape are encoded.
        {Entry("Бухгалтерія", "01", "Виробник", "M"),
         "pkcs11:token=%D0%91%D1%83%D1%85%D0%B3%D0%B0%D0%BB%D1%82%D0%B5%D1%80%D1%96%D1%8F;serial=01;"
         "manufacturer=%D0%92%D0%B8%D1%80%D0%BE%D0%B1%D0%BD%D0%B8%D0%BA;model=M"},
        {Entry("a;b=c?d%e/f&g h#", "x", "m", "n"),
         "pkcs11:token=a%3Bb%3Dc%3Fd%25e%2Ff%26g%20h%23;serial=x;manufacturer=m;model=n"},
        // What the token does not tell is left out rather than given as empty.
        {Entry("", "77", "", "m-1_2.3~"), "pkcs11:serial=77;model=m-1_2.3~"},
    };
    // Each printed URI must parse with no fault and, matched against a list whose position 0 is a
    // decoy with "other" in every field, pick position 1 alone; printing and matching therefore
    // agree on every attribute the entry carries.
    for (const PrintCase& c : cases) {
        EXPECT_EQ(TokenUriOf(c.entry), c.uri);
        const TTokenUri parsed = ParseTokenUri(c.uri);
        ASSERT_EQ(parsed.fault, TUriFault::None) << c.uri;
        EXPECT_EQ(FindTokensByUri({Entry("other", "other", "other", "other"), c.entry}, parsed), std::vector<int>{1})
            << c.uri;
    }
}

// For a faulty URI, part is compared with parsed.part, the one attribute that failed; for
// "pkcs11:token=a;token=b" that is the second, "token=b".
struct ParseCase {
    std::string uri;
    TUriFault fault;
    std::string part;  // the offending piece, or for a good URI the attributes as "name=value," in order
};

// Flattens the parsed attributes in the order given, each followed by a comma: {{"token","A"}}
// gives "token=A," and an empty list gives "", so a good URI with no attributes compares equal to
// "".
std::string Listed(const Wanted& wanted)
{
    std::string text;
    for (const auto& [name, value] : wanted)
        text += name + "=" + value + ",";
    return text;
}

TEST(TokenUri, ParsesWhatTheRfcAllowsAndNamesWhatIsWrong)
{
    // The scheme is matched without regard to case, and a trailing semicolon is accepted. A
    // pin-value anywhere, in the path or in the query and in any letter case, gives PinValue with
    // no part, even when an earlier attribute is badly encoded; as a value, "spin-value" is
    // harmless. Object and id give ObjectLevel, while library-version, slot-manufacturer and an
    // unknown name give NotCompared.
    const ParseCase cases[] = {
        {"pkcs11:", TUriFault::None, ""},
        {"PKCS11:token=A", TUriFault::None, "token=A,"},
        {"pkcs11:model=SoftHSM%20v2;manufacturer=SoftHSM%20project;serial=9;token=t", TUriFault::None,
         "model=SoftHSM v2,manufacturer=SoftHSM project,serial=9,token=t,"},
        // Lower-case hex digits, unencoded UTF-8 and the characters a value may hold as they are.
        {"pkcs11:token=%d0%91;serial=Бух;model=a:b@c!$'()*+,=&", TUriFault::None,
         "token=Б,serial=Бух,model=a:b@c!$'()*+,=&,"},
        {"pkcs11:slot-description=Reader%200;slot-id=1732", TUriFault::None, "slot-description=Reader 0,slot-id=1732,"},
        {"pkcs11:token=a;", TUriFault::None, "token=a,"},
        {"pkcs11:token=%4", TUriFault::BadEncoding, "token=%4"},
        {"pkcs11:token=%zz", TUriFault::BadEncoding, "token=%zz"},
        {"pkcs11:token=a b", TUriFault::BadEncoding, "token=a b"},
        {"pkcs11:serial=1/2", TUriFault::BadEncoding, "serial=1/2"},
        {"pkcs11:token", TUriFault::NoValue, "token"},
        {"pkcs11:token=a;token=b", TUriFault::Repeated, "token=b"},
        {"pkcs11:token=a;object=key;type=private", TUriFault::ObjectLevel, "object=key"},
        {"pkcs11:id=%01", TUriFault::ObjectLevel, "id=%01"},
        {"pkcs11:library-description=Vendor%20module;library-manufacturer=Vendor", TUriFault::None,
         "library-description=Vendor module,library-manufacturer=Vendor,"},
        {"pkcs11:library-version=2.20", TUriFault::NotCompared, "library-version=2.20"},
        {"pkcs11:slot-manufacturer=x", TUriFault::NotCompared, "slot-manufacturer=x"},
        {"pkcs11:tokens=a", TUriFault::NotCompared, "tokens=a"},
        {"pkcs11:token=a?pin-value=1234", TUriFault::PinValue, ""},
        {"pkcs11:token=a?module-name=x&PIN-Value=1234", TUriFault::PinValue, ""},
        {"pkcs11:pin-value=1234;token=a", TUriFault::PinValue, ""},
        {"pkcs11:token=%zz;pin-value=1234", TUriFault::PinValue, ""},
        {"pkcs11:token=spin-value", TUriFault::None, "token=spin-value,"},
    };
    // Every case, faulty or not, starts with the scheme, so IsTokenUri must accept it before the
    // fault and part are checked.
    for (const ParseCase& c : cases) {
        ASSERT_TRUE(IsTokenUri(c.uri)) << c.uri;
        const TTokenUri parsed = ParseTokenUri(c.uri);
        EXPECT_EQ(parsed.fault, c.fault) << c.uri;
        // Good URIs compare decoded values: "%d0%91" becomes "Б" and "Reader%200" becomes "Reader
        // 0".
        EXPECT_EQ(c.fault == TUriFault::None ? Listed(parsed.wanted) : parsed.part, c.part) << c.uri;
    }
    // A bare label, the scheme without its colon, another scheme and a leading blank are all not
    // token URIs.
    for (const char* text : {"tokencert", "pkcs11", "pkcs1:token=a", " pkcs11:token=a"})
        EXPECT_FALSE(IsTokenUri(text)) << text;
}

TEST(TokenUri, EveryAttributeGivenMustMatch)
{
    // Labels A, A, B; models M1, M2, M1; all three share slot id 1732 and slot name "Reader 0"
    // from Entry.
    const std::vector<TTokenEntry> entries = {Entry("A", "1", "Maker", "M1"), Entry("A", "2", "Maker", "M2"),
                                              Entry("B", "3", "Other", "M1")};
    // Positions come back in entry order. "pkcs11:slot-id=1733" matches nothing because every
    // entry has 1732, and "manufacturer=Maker;serial=3" finds none because serial 3 belongs to the
    // "Other" entry.
    const std::pair<std::string, std::vector<int>> cases[] = {
        {"pkcs11:", {0, 1, 2}},
        {"pkcs11:token=A", {0, 1}},
        {"pkcs11:token=A;model=M2", {1}},
        {"pkcs11:model=M1", {0, 2}},
        {"pkcs11:manufacturer=Maker;serial=3", {}},
        {"pkcs11:token=a", {}},  // labels are compared exactly
        {"pkcs11:slot-id=1732;serial=3", {2}},
        {"pkcs11:slot-id=1733", {}},
        {"pkcs11:slot-description=Reader%200;token=B", {2}},
    };
    for (const auto& [uri, positions] : cases)
        EXPECT_EQ(FindTokensByUri(entries, ParseTokenUri(uri)), positions) << uri;
}

// The same token A/1/Maker/M1, differing only in the module and the two library attributes.
TTokenEntry ThroughModule(const std::string& module, const std::string& description, const std::string& manufacturer)
{
    TTokenEntry entry = Entry("A", "1", "Maker", "M1");
    entry.module = module;
    entry.libraryDescription = description;
    entry.libraryManufacturer = manufacturer;
    return entry;
}

// One token seen through two modules: only what the modules tell of themselves parts its entries.
TEST(TokenUri, TheLibraryAttributesPickTheModuleATokenComesThrough)
{
    const std::vector<TTokenEntry> entries = {ThroughModule("opensc", "OpenSC smartcard framework", "OpenSC Project"),
                                              ThroughModule("vendor", "Vendor module", "Vendor")};
    // Library attributes are compared exactly, so "vendor%20module" matches neither entry; a
    // description of one module with the manufacturer of the other matches none.
    const std::pair<std::string, std::vector<int>> cases[] = {
        {"pkcs11:serial=1", {0, 1}},
        {"pkcs11:serial=1;library-description=Vendor%20module", {1}},
        {"pkcs11:library-manufacturer=OpenSC%20Project", {0}},
        {"pkcs11:library-description=Vendor%20module;library-manufacturer=OpenSC%20Project", {}},
        {"pkcs11:library-description=vendor%20module", {}},
    };
    for (const auto& [uri, positions] : cases)
        EXPECT_EQ(FindTokensByUri(entries, ParseTokenUri(uri)), positions) << uri;
    // The URI printed for each entry picks it alone, and one without a module named leaves them out.
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(FindTokensByUri(entries, ParseTokenUri(TokenUriOf(entries[i]))),
                  std::vector<int>{static_cast<int>(i)});
    // The library attributes follow the token's own, manufacturer before description.
    EXPECT_EQ(TokenUriOf(entries[1]),
              "pkcs11:token=A;serial=1;manufacturer=Maker;model=M1;library-manufacturer=Vendor;"
              "library-description=Vendor%20module");
    TTokenEntry single = entries[1];
    single.module.clear();
    EXPECT_EQ(TokenUriOf(single), "pkcs11:token=A;serial=1;manufacturer=Maker;model=M1");
}
}  // namespace
