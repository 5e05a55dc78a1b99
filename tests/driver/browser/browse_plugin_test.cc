// Command 16 through KdxMain of the loaded plug-in, in a program that runs no Qt application:
// the plug-in makes one for the dialog's lifetime. A start-up routine of the application lets
// each test act on the dialog once it is open. Every test starts from a fresh load, since the
// browser serves one request per load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "qt_support.h"
#include "tests/support/plugin_fixture.h"

namespace kdxtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint32_t kDriver = 7;

// What the next dialog is to do; set by a test before its request.
std::function<void(QWidget *)> g_onDialog;
// Counts application starts since SetUp. A request that is refused before the plug-in makes its
// application leaves this unchanged, which is how the tests prove that no dialog came up.
int g_applications = 0;

// Qt calls this while the application object is being constructed, before a dialog exists, so it
// can do no more than leave a handler for the modal dialog to come.
void onApplicationStart() {
    ++g_applications;
    onModal(isBrowseDialog, [](QWidget *dialog) {
        if (g_onDialog) {
            g_onDialog(dialog);
        } else {
            // A request without a script of its own is cancelled here; otherwise the modal dialog
            // would wait for input and the test would hang.
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        }
    });
}

// The environment's SetUp runs ahead of the first test, so the routine is registered before the
// plug-in makes an application. Registering it in the fixture instead would add it again for each
// test and inflate g_applications.
class StartUpRoutine : public ::testing::Environment {
public:
    void SetUp() override { qAddPreRoutine(onApplicationStart); }
};
// GoogleTest owns the environment. The variable exists to make the registration happen during
// static initialisation, before the tests are run.
const auto *const g_routine = ::testing::AddGlobalTestEnvironment(new StartUpRoutine);

// Finds a widget by Qt object name and class together: a widget with the right name but another
// class counts as missing and is reported as a failure.
template <typename T>
T *child(QWidget *dialog, const char *name) {
    T *widget = dialog->findChild<T *>(QString::fromLatin1(name));
    if (widget == nullptr) ADD_FAILURE() << "no " << name;
    return widget;
}

void click(QWidget *dialog, const char *button) {
    QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
}

// Types into a field as the user would, the field's whole text replaced.
void type(QWidget *dialog, const char *field, const char *text) {
    auto *line = child<QLineEdit>(dialog, field);
    line->setFocus();
    line->selectAll();
    // Key events make QLineEdit emit textEdited as well as textChanged; setText would emit
    // textChanged alone and so would not pass for user input.
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

// The entry must match whole and in case. A failed assertion leaves this function but not the
// script that called it, so the script's remaining steps still run.
void choose(QWidget *dialog, const char *list, const QString &entry) {
    auto *combo = child<QComboBox>(dialog, list);
    const int index = combo->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    combo->setCurrentIndex(index);
}

// Channel 000 comes first and is what the dialog falls back to when the caller's address is
// invalid. The references P, Q and A matter under ADDRESS=CHAR, and 002 is the channel set up with
// a modem.
constexpr char kChannels[] = "[Ch000]\nOlanStation=5\nComment=Press\nRef=P\n"
                             "[Ch001]\nOlanStation=1\nComment=Line\nRef=Q\n"
                             "[Ch002]\nOlanStation=2\nComment=Remote\nRef=A\nUseModem=1\n";

class BrowsePluginTest : public PluginTest {
protected:
    // Unloading first drops a request slot that an earlier test used up. Clearing the log comes
    // last, so that the exact log comparisons start with the test's own request.
    void SetUp() override {
        TvxSimReset();
        ASSERT_TRUE(Plugin::instance().unload()) << "the plug-in stays mapped";
        PluginTest::SetUp();
        writeConfiguration(kDriver, "", kChannels);
        g_onDialog = nullptr;
        g_applications = 0;
        tvxsim::clearLog();
    }
    void TearDown() override {
        // The script captures locals of the test body by reference, and those are gone by now, so
        // it must not outlive the test.
        g_onDialog = nullptr;
        PluginTest::TearDown();
    }

    // Command 16 for `text` (a 256-character buffer) with no owner window.
    std::int32_t browse(char *text, std::function<void(QWidget *)> onDialog = {}) {
        // Kept in a global because the start-up routine takes no arguments. It runs inside the
        // kdxMain call below, so the locals it captured by reference are still alive.
        g_onDialog = std::move(onDialog);
        KdxBrowseRequest data{text, nullptr};
        return kdxMain(KDX_BROWSE_ADDRESS, nullptr, kDriver, &data);
    }
    // The address check (command 3) of a started driver for a tag of `dataType`.
    std::int32_t checkAddress(HostDriver &host, const char *address, std::uint32_t dataType) {
        KdxAddressRecord record{};
        record.addressText = address;
        record.dataType = dataType;
        return host.send(KDX_PARSE_ADDRESS, &record);
    }
};

TEST_F(BrowsePluginTest, FirstRequestOpensPresetAndOkReturnsTheSameText) {
    char text[256] = "001R0012";
    QString channel, resource, address, range;
    const std::int32_t result = browse(text, [&](QWidget *dialog) {
        channel = child<QComboBox>(dialog, "channelList")->currentText();
        resource = child<QComboBox>(dialog, "resourceList")->currentText();
        address = child<QLineEdit>(dialog, "addressField")->text();
        range = child<QLabel>(dialog, "addressRange")->text();
        click(dialog, "okButton");
    });
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(text, "001R0012");
    EXPECT_EQ(g_applications, 1);
    EXPECT_EQ(QCoreApplication::instance(), nullptr); // the plug-in's application is gone again
    EXPECT_EQ(channel, "001: OlanStation=1, (Line)");
    EXPECT_EQ(resource, "R: Register (32-bit signed)");
    EXPECT_EQ(address, "0012");
    EXPECT_EQ(range, "0 - 4095");
    // The first rc=0 line reports the address as received, before the dialog has been answered;
    // the last line carries the result and the text handed back. Here the two happen to be equal.
    EXPECT_THAT(logTexts(),
                ElementsAre("KDXLMR: Calling BrowseAddress()", "KDXLMR: BrowseAddress(), rc=0, addr=001R0012",
                            "KDXLMR: BrowseAddress(), rc=0, addr=001R0012"));
    // The kernel client lives as long as the request: one is made, one is removed and none is left
    // over.
    EXPECT_EQ(tvxsim::callCount("TvxMkClient"), 1);
    EXPECT_EQ(tvxsim::callCount("TvxGetTvxkrnVer"), 1);
    EXPECT_EQ(tvxsim::callCount("TvxRmClient"), 1);
    EXPECT_EQ(TvxSimClientCount(), 0u);

    // One request per load: the next is answered at once, without a dialog or an application.
    tvxsim::clearLog();
    char again[256] = "001F0017";
    // The script would press OK, so an answer of 53 with unchanged text shows that it was not run.
    EXPECT_EQ(browse(again, [](QWidget *dialog) { click(dialog, "okButton"); }), 53);
    EXPECT_STREQ(again, "001F0017");
    EXPECT_EQ(g_applications, 1);
    EXPECT_THAT(logTexts(), ElementsAre("KDXLMR: Calling BrowseAddress()"));
    // Clearing the log does not reset the call counts. The 1 is still the first request's client,
    // so the refused request made none.
    EXPECT_EQ(tvxsim::callCount("TvxMkClient"), 1);
}

TEST_F(BrowsePluginTest, CancelAnswers53AndLeavesTheCallersText) {
    // The lower-case r reveals a rewrite: the dialog accepts it, but a composed address has a
    // capital R, so even an OK without changes would alter this text.
    char text[256] = "001r0012";
    bool shown = false;
    EXPECT_EQ(browse(text,
                     [&](QWidget *dialog) {
                         shown = true;
                         type(dialog, "addressField", "77");
                         click(dialog, "cancelButton");
                     }),
              53);
    EXPECT_TRUE(shown);
    EXPECT_STREQ(text, "001r0012");
    EXPECT_THAT(logTexts(),
                ElementsAre("KDXLMR: Calling BrowseAddress()", "KDXLMR: BrowseAddress(), rc=0, addr=001r0012",
                            "KDXLMR: BrowseAddress(), rc=53, addr=001r0012"));
}

TEST_F(BrowsePluginTest, InvalidCurrentAddressOpensWithTheDefaults) {
    // 001 is a defined channel and R a known resource, but ABCD is not a number. The whole address
    // is then dropped: channel and resource both fall back to the first entries, 000 and Input,
    // instead of keeping the valid parts.
    char text[256] = "001RABCD";
    QString channel, resource;
    EXPECT_EQ(browse(text,
                     [&](QWidget *dialog) {
                         channel = child<QComboBox>(dialog, "channelList")->currentText();
                         resource = child<QComboBox>(dialog, "resourceList")->currentText();
                         click(dialog, "cancelButton");
                     }),
              53);
    EXPECT_EQ(channel, "000: OlanStation=5, (Press)");
    EXPECT_EQ(resource, "I: Input");
    EXPECT_THAT(logTexts(),
                ElementsAre("KDXLMR: Calling BrowseAddress()", "KDXLMR: BrowseAddress(), rc=0, addr=001RABCD",
                            "KDXLMR07: ParseAddressForBrowseAddr() failed Tag '001RABCD' illegal gate address (zzzz)",
                            "KDXLMR: BrowseAddressProc(): Current address of gate is not ok - used defaults",
                            "KDXLMR: BrowseAddress(), rc=53, addr=001RABCD"));
}

TEST_F(BrowsePluginTest, SingleReferenceCharacterModeNamesTheChannelByItsReference) {
    writeConfiguration(kDriver, "ADDRESS=CHAR\n", kChannels);
    char text[256] = "";
    EXPECT_EQ(browse(text,
                     [](QWidget *dialog) {
                         // With ADDRESS=CHAR the entries carry the reference, and the address
                         // starts with that one character in place of the three digits: A, F and
                         // 17 padded to four digits give AF0017.
                         choose(dialog, "channelList", "002: Ref=A, OlanStation=2, (Remote)");
                         choose(dialog, "resourceList", "F: Flag");
                         type(dialog, "addressField", "17");
                         click(dialog, "okButton");
                     }),
              0);
    EXPECT_STREQ(text, "AF0017");
}

TEST_F(BrowsePluginTest, ReferenceOfTheCallersTextKeepsItsCase) {
    // The configurator gives the 11th channel 'a' and the 36th 'A'.
    writeConfiguration(kDriver, "ADDRESS=CHAR\n",
                       "[Ch010]\nOlanStation=110\nComment=Eleventh\nRef=a\n"
                       "[Ch035]\nOlanStation=135\nComment=Thirty-sixth\nRef=A\n");
    // Both a and A are references here, so folding the case of the whole text would pick channel
    // 035. Just the resource letter is raised: ar0100 comes back as aR0100.
    char text[256] = "ar0100";
    QString channel;
    EXPECT_EQ(browse(text,
                     [&](QWidget *dialog) {
                         channel = child<QComboBox>(dialog, "channelList")->currentText();
                         click(dialog, "okButton");
                     }),
              0);
    EXPECT_EQ(channel, "010: Ref=a, OlanStation=110, (Eleventh)");
    EXPECT_STREQ(text, "aR0100");
}

// Each case composes an address in the dialog and then has a started driver parse it as a tag of
// the given data type, so that the text the browser builds and the text the driver accepts cannot
// drift apart.
TEST_F(BrowsePluginTest, ReturnedAddressPassesTheDriversAddressCheck) {
    struct Case {
        const char *general;
        std::function<void(QWidget *)> compose;
        const char *expected;
        std::uint32_t dataType;
    } cases[] = {
        {"", [](QWidget *d) { click(d, "okButton"); }, "001R0012", KDX_TYPE_SIGNED32},
        {"",
         [](QWidget *d) {
             // The offset follows the address without a separator: B, 4000 and 16384 give
             // B400016384.
             choose(d, "resourceList", "B: DataBlock");
             type(d, "addressField", "4000");
             type(d, "offsetField", "16384");
             click(d, "okButton");
         },
         "001B400016384", KDX_TYPE_UNSIGNED32},
        {"",
         [](QWidget *d) {
             choose(d, "resourceList", "C: Counter");
             type(d, "addressField", "1599");
             // The box is ticked before the bit is typed, as the address takes a bit number when
             // one is asked for. The bit is appended directly, so 1599 with bit 31 gives 159931.
             QTest::mouseClick(child<QWidget>(d, "bitBox"), Qt::LeftButton);
             type(d, "bitField", "31");
             click(d, "okButton");
         },
         "001C159931", KDX_TYPE_DIGITAL},
        {"",
         [](QWidget *d) {
             choose(d, "resourceList", "K: Time");
             // The sub-type alone settles the address here: the number that leads the entry, 0003,
             // becomes the address part and nothing is typed.
             choose(d, "subTypeList", "0003 - Month number");
             click(d, "okButton");
         },
         "001K0003", KDX_TYPE_UNSIGNED16},
        {"",
         [](QWidget *d) {
             choose(d, "channelList", "002: OlanStation=2, (Remote)");
             choose(d, "resourceList", "M: Modem (Special modem tag)");
             choose(d, "subTypeList", "TIMESTAMP");
             // Four digits by default, so 100 becomes 0100 after the sub-type. The next case
             // repeats the same steps with long addressing and gets five digits, 00100.
             type(d, "addressField", "100");
             click(d, "okButton");
         },
         "002MTIMESTAMP0100", KDX_TYPE_UNSIGNED16},
        {"ENABLE_LONG_ADDRESSING=YES\n",
         [](QWidget *d) {
             choose(d, "channelList", "002: OlanStation=2, (Remote)");
             choose(d, "resourceList", "M: Modem (Special modem tag)");
             choose(d, "subTypeList", "TIMESTAMP");
             type(d, "addressField", "100");
             click(d, "okButton");
         },
         "002MTIMESTAMP00100", KDX_TYPE_UNSIGNED16},
        {"",
         [](QWidget *d) {
             choose(d, "resourceList", "X: Other special tags");
             choose(d, "subTypeList", "C: Clock (Only Write)");
             click(d, "okButton");
         },
         "001XCLOCK", KDX_TYPE_SIGNED32},
        {"ADDRESS=CHAR\n",
         [](QWidget *d) {
             // No channel is chosen. The preset 001R0012 is invalid in this mode, so the dialog
             // stands on the first channel, whose reference P leads the result.
             choose(d, "resourceList", "F: Flag");
             type(d, "addressField", "17");
             click(d, "okButton");
         },
         "PF0017", KDX_TYPE_DIGITAL},
    };
    // Numbers from 10 up keep the checking drivers apart from number 7, the one the browser is
    // asked about.
    std::uint32_t number = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        // A fresh load per case, since the request of the case before has used up the browser.
        ASSERT_TRUE(Plugin::instance().unload());
        Plugin::instance().load();
        writeConfiguration(kDriver, c.general, kChannels);
        char text[256] = "001R0012"; // channel 1 preset; in the single-character mode it is invalid
        ASSERT_EQ(browse(text, c.compose), 0);
        EXPECT_STREQ(text, c.expected);

        // A driver instance of its own, configured as the browser read it.
        writeConfiguration(number, c.general, kChannels);
        HostDriver &host = driver(number++);
        ASSERT_EQ(host.coldStart(1), 0);
        EXPECT_EQ(checkAddress(host, text, c.dataType), 0);
        // The driver is ended and its shutdown thread finished within the round, because the next
        // round begins by unloading the plug-in it runs in.
        host.end();
        EXPECT_TRUE(endShutdownThread(host));
    }
}

// Requests that lack data or a text are answered 53 without using up the load's one request, so
// the complete request after them still opens the dialog.
TEST_F(BrowsePluginTest, RequestWithoutDataOrTextLeavesTheBrowserFree) {
    EXPECT_EQ(kdxMain(KDX_BROWSE_ADDRESS, nullptr, kDriver, nullptr), 53);
    KdxBrowseRequest noText{nullptr, nullptr};
    EXPECT_EQ(kdxMain(KDX_BROWSE_ADDRESS, nullptr, kDriver, &noText), 53);
    EXPECT_EQ(g_applications, 0);

    char text[256] = "001R0012";
    EXPECT_EQ(browse(text, [](QWidget *dialog) { click(dialog, "okButton"); }), 0);
    EXPECT_EQ(g_applications, 1);
}

TEST_F(BrowsePluginTest, LongCallerTextIsReadAndWrittenWithin256Characters) {
    char text[512];
    // The # filling marks what lies beyond the caller's text, so that a write past the end would
    // show.
    std::memset(text, '#', sizeof text);
    std::memcpy(text, "001R0012", 8);
    std::memset(text + 8, '9', 392); // 400 characters: the browser reads 255 of them
    text[400] = '\0';
    EXPECT_EQ(browse(text, [](QWidget *dialog) { click(dialog, "okButton"); }), 0);
    EXPECT_STREQ(text, "001R0012");
    // The result takes indexes 0 to 7 and its terminator index 8; index 9 is the first character
    // that must have kept its old value.
    EXPECT_EQ(text[9], '9'); // only the built text and its end were written
    EXPECT_EQ(text[401], '#');
    // 8 characters of 001R0012 and 247 nines make the 255 that are read, which leaves room for a
    // terminator in 256.
    const std::string first = "KDXLMR: BrowseAddress(), rc=0, addr=001R0012" + std::string(247, '9');
    EXPECT_THAT(logTexts(), Contains(first));
}

TEST_F(BrowsePluginTest, HostsLocaleStaysWhileAndAfterTheDialogRuns) {
    // The application the plug-in makes would take the environment's locale.
    std::string during;
    std::string after;
    {
        const platform::EnvironmentScope locale("LC_ALL", std::string("C.UTF-8"));
        // The process locale is set to C while the environment asks for C.UTF-8. With the two
        // different, an application that adopts the environment's locale is noticed.
        ASSERT_STREQ(std::setlocale(LC_ALL, "C"), "C");
        char text[256] = "001R0012";
        EXPECT_EQ(browse(text,
                         [&](QWidget *dialog) {
                             // Copied into a string at once, because a later setlocale call may
                             // overwrite the buffer it returns.
                             during = std::setlocale(LC_ALL, nullptr);
                             click(dialog, "cancelButton");
                         }),
                  53);
        // Read while LC_ALL is still changed, so the value reflects the plug-in's work and not the
        // end of the scope.
        after = std::setlocale(LC_ALL, nullptr);
    }
    EXPECT_EQ(during, "C");
    EXPECT_EQ(after, "C");
}

TEST_F(BrowsePluginTest, WithoutAWindowSystemTheRequestIsCancelled) {
    char text[256] = "001R0012";
    std::int32_t result = 0;
    {
        const platform::EnvironmentScope qpa("QT_QPA_PLATFORM", std::nullopt);
        const platform::EnvironmentScope display("DISPLAY", std::nullopt);
        const platform::EnvironmentScope wayland("WAYLAND_DISPLAY", std::nullopt);
        // No script is passed. If a dialog did open, the default handler would cancel it and the
        // answer would be 53 as well; the count of zero applications below is what tells the two
        // apart.
        result = browse(text);
    }
    EXPECT_EQ(result, 53);
    EXPECT_EQ(g_applications, 0);
    EXPECT_STREQ(text, "001R0012");
    EXPECT_THAT(logTexts(),
                ElementsAre("KDXLMR: Calling BrowseAddress()", "KDXLMR: BrowseAddress(), rc=0, addr=001R0012",
                            "KDXLMR: BrowseAddress(), rc=53, addr=001R0012"));
}

} // namespace
} // namespace kdxtest
