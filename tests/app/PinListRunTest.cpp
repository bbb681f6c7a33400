// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Program.h"
#include "TwoTokens.h"
#include "app/LoginTexts.h"
#include "ui/console/ConsoleView.h"

namespace {
using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// Two tokens swept unattended (/t *) with a PIN list (/pins) in a folder of the test's own.
class PinListRun : public ::testing::Test {
public:
    Args Params(const Args& extra = {}) const
    {
        Args params{"/c", "/a", "/t", "*", "/m", TOKENCERT_SOFTHSM, "/f", tokens.Folder(), "/pins", Pins()};
        params.insert(params.end(), extra.begin(), extra.end());
        return params;
    }

    std::string Pins() const { return home.File("pins").string(); }

    // Writes the list, readable by its owner alone unless mode says otherwise.
    void WriteList(const std::string& text, mode_t mode = 0600) const
    {
        std::ofstream(Pins()) << text;
        chmod(Pins().c_str(), mode);
    }

    static std::string Serial(const std::string& label) { return Named(label).serial; }
    static TTokenName Named(const std::string& label)
    {
        for (const TListedToken& listed : TokensListed())
            if (listed.label == label)
                return {label, listed.serial};
        return {};
    }

    TTwoTokens tokens;
    TTempDir home;
    const std::string mine = TTwoTokens::NameOf("tokencert");
    const std::string other = TTwoTokens::NameOf(TTwoTokens::OtherLabel);
};

// A list that anyone else could read, or that is not a plain file of its own, is refused by
// name before any token is touched; a line is never shown, as it holds a PIN.
TEST_F(PinListRun, AListOthersCouldReadOrThatIsNoPlainFileIsRefused)
{
    struct Case {
        const char* title;
        void (*make)(const std::string& path);
        const char* why;
    };
    const Case cases[] = {
        {"group may read", [](const std::string& path) { chmod(path.c_str(), 0640); }, "дозволи 0640"},
        {"anyone may write", [](const std::string& path) { chmod(path.c_str(), 0602); }, "дозволи 0602"},
        {"a link to the list",
         [](const std::string& path) {
             fs::rename(path, path + ".real");
             fs::create_symlink(path + ".real", path);
         },
         "символьне посилання"},
        {"a FIFO", [](const std::string& path) { fs::remove(path), mkfifo(path.c_str(), 0600); }, "не звичайний файл"},
        {"a folder", [](const std::string& path) { fs::remove(path), fs::create_directory(path); },
         "не звичайний файл"},
        {"missing", [](const std::string& path) { fs::remove(path); }, "його немає"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(Pins());
        fs::remove_all(Pins() + ".real");
        WriteList(Serial("tokencert") + " 1234\n");
        c.make(Pins());

        const TProgramResult result = RunProgram(Params());

        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("Файл ПІН-кодів «" + Pins() + "» не взято: "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("1234"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(tokens.HoldsNewCertificate());
    }
}

// A token the list does not name is skipped when nobody watches; a URI line names its token by
// every attribute it gives.
TEST_F(PinListRun, ATokenNotInTheListIsSkippedWhenNobodyWatches)
{
    struct Case {
        const char* title;
        std::string list;
    };
    const Case cases[] = {
        {"by serial number", Serial("tokencert") + "    1234\n"},
        {"by URI", "pkcs11:token=tokencert;serial=" + Serial("tokencert") + " 1234\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        WriteList("\n# the office's tokens\n" + c.list);

        const TProgramResult result = RunProgram(Params(), std::string(TTwoTokens::OtherPin) + "\n");

        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(tokens.HoldsNewCertificate());
        EXPECT_TRUE(tokens.OtherCertificateIds().empty());
        EXPECT_NE(result.err.find(ConsoleText(NotInPinListText(Named(TTwoTokens::OtherLabel)))), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(other + " — не виконано через помилку\n"), std::string::npos) << result.err;
    }
}

// A URI line that fits both tokens names neither: its PIN goes nowhere.
TEST_F(PinListRun, APinGoesOnlyToTheOneTokenItsLineNames)
{
    WriteList("pkcs11:manufacturer=SoftHSM%20project 1234\n");

    const TProgramResult result = RunProgram(Params());

    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherCertificateIds().empty());
    for (const char* label : {"tokencert", TTwoTokens::OtherLabel})
        EXPECT_NE(result.err.find(ConsoleText(NotInPinListText(Named(label)))), std::string::npos) << result.err;
}

// A wrong PIN in the list is sent once; /p beside the list is refused before any token is touched.
TEST_F(PinListRun, AWrongListPinIsSentOnceAndPinSwitchesDoNotMix)
{
    WriteList(Serial("tokencert") + " 0000\n" + Serial(TTwoTokens::OtherLabel) + " " + TTwoTokens::OtherPin + "\n");
    const TProgramResult wrong = RunProgram(Params(), "1234\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_FALSE(tokens.HoldsNewCertificate());
    EXPECT_TRUE(tokens.OtherHoldsNewCertificate());
    EXPECT_NE(wrong.err.find(ConsoleText(UntypedPinRefusedText(Named("tokencert"), false))), std::string::npos)
        << wrong.err;

    const TProgramResult both = RunProgram(Params({"/p", "1234"}));
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.err, ConsoleText(PinSwitchesTogetherText) + "\n");
    EXPECT_FALSE(tokens.HoldsNewCertificate());
}

// Lines that cannot be taken are named by number, never shown.
TEST_F(PinListRun, ALineThatCannotBeTakenIsNamedByItsNumber)
{
    for (const std::string& list :
         {std::string("\n") + Serial("tokencert") + "\n", std::string("#\npkcs11:token=x?pin-value=5555 1234\n")}) {
        WriteList(list);
        const TProgramResult result = RunProgram(Params());
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("Файл ПІН-кодів «" + Pins() + "», рядок 2: "), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("5555"), std::string::npos) << result.err;
        EXPECT_FALSE(tokens.HoldsNewCertificate());
    }
}
}  // namespace
