// The rich text label's mark-up model, colours and entities, and its link routing.
#include <QLineEdit>
#include <set>
#include <QTest>
#include <gtest/gtest.h>

#include "configurator/widgets/rich_text.h"
#include "configurator/widgets/rich_text_label.h"
#include "tests/support/qt_environment.h"

using richtext::Item;

namespace {

// The result points into the document's items, so the document must outlive it and stay unchanged.
// That is why the tests keep the parsed document in a local variable instead of passing a
// temporary.
std::vector<const Item *> texts(const richtext::Document &document) {
    std::vector<const Item *> result;
    for (const Item &item : document.items) {
        if (item.kind == Item::Kind::Text) result.push_back(&item);
    }
    return result;
}

// Flattens a document for comparison: a line break becomes "|", and rules leave no trace, so text
// on both sides of a rule runs together.
QString plain(const richtext::Document &document) {
    QString result;
    for (const Item &item : document.items) {
        if (item.kind == Item::Kind::Text) result += item.text;
        if (item.kind == Item::Kind::LineBreak) result += QLatin1Char('|');
    }
    return result;
}

} // namespace

TEST(RichTextEntities, EveryEntityBecomesItsCharacter) {
    const struct {
        const char *entity;
        char16_t character;
    } cases[] = {
        {"&amp;", u'&'},        {"&bull;", u'\u2022'},   {"&copy;", u'\u00A9'}, {"&euro;", u'\u20AC'},
        {"&gt;", u'>'},         {"&iquest;", u'\u00BF'}, {"&lt;", u'<'},        {"&nbsp;", u'\u00A0'},
        {"&para;", u'\u00B6'},  {"&pound;", u'\u00A3'},  {"&quot;", u'"'},      {"&reg;", u'\u00AE'},
        {"&trade;", u'\u2122'},
    };
    // Ties the cases to the parser's own table: an entity added there without a case here makes
    // this fail.
    ASSERT_EQ(std::size(cases), richtext::kEntities.size());
    for (const auto &entry : cases) {
        // The letters on both sides show that the entity is replaced in place and takes none of
        // the neighbouring text with it.
        const QString markup = QStringLiteral("x%1y").arg(QLatin1String(entry.entity));
        EXPECT_EQ(plain(richtext::parse(markup)), QStringLiteral("x") + QChar(entry.character) + QStringLiteral("y"))
            << entry.entity;
    }
}

// Entities must not be turned into brackets before the tags are recognised. Otherwise "&lt;B&gt;"
// would switch bold on and split the text, instead of giving one item with the brackets in it.
TEST(RichTextEntities, EscapedAngleBracketsNeverOpenATag) {
    const richtext::Document document = richtext::parse(QStringLiteral("&lt;B&gt;text&lt;/B&gt;"));
    const auto items = texts(document);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->text, QStringLiteral("<B>text</B>"));
    EXPECT_EQ(items[0]->style.bold, 0);
}

// If the escape codes were taken for real line ends, "&para;" would show up as "|" in the
// flattened text. In the second check QChar(1) is the escape character that vanishes, while
// QChar(6) behind it passes through as ordinary text.
TEST(RichTextEntities, EscapeCodesThatAreControlCharactersStayWhole) {
    // &para; and &reg; are escaped with the codes of line feed and carriage return.
    const richtext::Document document = richtext::parse(QStringLiteral("a&para;b&reg;c&nbsp;d"));
    EXPECT_EQ(plain(document), QStringLiteral("a\u00B6b\u00AEc\u00A0d"));
    // A stray escape character in the input is dropped, not decoded.
    EXPECT_EQ(plain(richtext::parse(QStringLiteral("a") + QChar(1) + QChar(6) + QStringLiteral("b"))),
              QStringLiteral("a") + QChar(6) + QStringLiteral("b"));
}

// A missing third component counts as 0, and blanks around numbers are ignored. The "#" form needs
// exactly six hexadecimal digits, and names are compared without case. Whatever fits none of these
// becomes black, including "grey", although "lightgrey" is known.
TEST(RichTextColours, SpecificationsAndTheirFallbacks) {
    const struct {
        const char *colourText;
        QColor expected;
    } cases[] = {
        {"255,0,0", QColor(255, 0, 0)},
        {"10,20", QColor(10, 20, 0)},
        {" 1, 2 ,3", QColor(1, 2, 3)},
        {"#00ff00", QColor(0, 255, 0)},
        {"#1A2b3C", QColor(0x1a, 0x2b, 0x3c)},
        {"#0f0", QColor(Qt::black)},
        {"#00ff000", QColor(Qt::black)},
        {"#gg0000", QColor(Qt::black)},
        {"red", QColor(255, 0, 0)},
        {"NaVy", QColor(0, 0, 128)},
        {"lightgrey", QColor(211, 211, 211)},
        {"grey", QColor(Qt::black)},
        {"nocolour", QColor(Qt::black)},
        {"", QColor(Qt::black)},
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(richtext::parseColour(QString::fromLatin1(entry.colourText)), entry.expected) << entry.colourText;
    }
}

TEST(RichTextColours, TheNameTableHoldsTheHtmlColours) {
    const auto &table = richtext::namedColours();
    EXPECT_EQ(table.size(), 140u);
    std::set<std::string_view> names;
    for (const richtext::NamedColour &colour : table) {
        // The insertion reports false for a name already in the set, which exposes duplicates in
        // the table.
        EXPECT_TRUE(names.insert(colour.name).second) << colour.name;
        // The toolkit knows the same names; their values must agree.
        const QColor known = QColor::fromString(QLatin1String(colour.name.data(), int(colour.name.size())));
        // rgb() carries the alpha value in its top byte; the mask leaves the 24 colour bits that
        // the table stores.
        EXPECT_EQ(known.rgb() & 0xFFFFFF, colour.value) << colour.name;
    }
}

// Bold is a counter, not a switch. The leading "</B>" leaves it at 0, two openings bring it to 2
// at "b", and each closing tag takes one off: 1 at "c", 0 at "d". The surplus closing tag before
// "e" keeps it at 0; had it gone to -1, a later opening tag would have no effect.
TEST(RichTextTags, CountersCompareWithoutCaseAndNeverGoBelowZero) {
    const richtext::Document document =
        richtext::parse(QStringLiteral("</B>a<b><B>b</b>c</B>d</b>e<I><u><StRiKe>f</strike></U></i>g"));
    const auto items = texts(document);
    ASSERT_EQ(items.size(), 7u);
    const int bold[] = {0, 2, 1, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(items[i]->style.bold, bold[i]) << i;
    EXPECT_EQ(items[5]->text, QStringLiteral("f"));
    EXPECT_EQ(items[5]->style.italic, 1);
    EXPECT_EQ(items[5]->style.underline, 1);
    EXPECT_EQ(items[5]->style.strikeOut, 1);
    // After the closing tags the whole style must equal the default one, so no counter may be left
    // over.
    EXPECT_EQ(items[6]->style, richtext::Style{});
}

// The size attribute and the big and small tags are kept in separate fields: size="3" sets
// sizeIncrease, while the tags move sizeSteps up or down by one. The unknown attribute in the
// middle must not stop the ones after it from being read.
TEST(RichTextTags, FontAttributesAndTheirReset) {
    const richtext::Document document = richtext::parse(
        QStringLiteral("<font color=\"red\" bgcolor=\"0,0,255\" other=\"x\" face=\"Arial\" size=\"3\">a</font>b"
                       "<big>c</big><small>d</small><code>e</FONT>f<sub>g</sub><sup>h</sup>"));
    const auto items = texts(document);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0]->style.textColour, QColor(255, 0, 0));
    EXPECT_EQ(items[0]->style.backgroundColour, QColor(0, 0, 255));
    EXPECT_EQ(items[0]->style.face, QStringLiteral("Arial"));
    EXPECT_EQ(items[0]->style.sizeIncrease, 3);
    EXPECT_EQ(items[1]->style, richtext::Style{});
    EXPECT_EQ(items[2]->style.sizeSteps, 1);
    // The value is -1 and not 0 because "</big>" has already taken its step back before "<small>"
    // begins.
    EXPECT_EQ(items[3]->style.sizeSteps, -1);
    EXPECT_EQ(items[4]->style.face, QStringLiteral("Courier New"));
    // "</FONT>" also clears the face that "<code>" had set, even though no font tag was open at
    // that point.
    EXPECT_TRUE(items[5]->style.face.isEmpty());
    EXPECT_EQ(items[6]->style.subscript, 1);
    EXPECT_EQ(items[7]->style.superscript, 1);
}

// Both "<br>" and a line feed in the source give a break. The unknown "<p>" and the unfinished
// "<font" at the end stay in the text as typed, so nothing the writer entered is lost.
TEST(RichTextTags, BreaksRulesAndUnknownTags) {
    const richtext::Document document = richtext::parse(QStringLiteral("a<br>b\nc<hr>d<HR SIZE=5><p>e<font"));
    EXPECT_EQ(plain(document), QStringLiteral("a|b|cd<p>e<font"));
    std::vector<int> rules;
    for (const Item &item : document.items) {
        if (item.kind == Item::Kind::Rule) rules.push_back(item.ruleSize);
    }
    // A rule without a size gets 2; the tag and its attribute are recognised in capitals and
    // without quotes.
    EXPECT_EQ(rules, (std::vector<int>{2, 5}));
}

TEST(RichTextLinks, TargetsAndTheRunsTheyCover) {
    const richtext::Document document = richtext::parse(
        QStringLiteral("<a href=\"app:WM_APP_COMMAND_MORE_EXAMPLES\"><u>More examples...</u></a> after"));
    ASSERT_EQ(document.links.size(), 1);
    // The parser stores the target together with its quotes; taking them off is left to the later
    // handling of the link.
    EXPECT_EQ(document.links[0], QStringLiteral("\"app:WM_APP_COMMAND_MORE_EXAMPLES\""));
    const auto items = texts(document);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->text, QStringLiteral("More examples..."));
    EXPECT_EQ(items[0]->link, 0);
    EXPECT_EQ(items[0]->style.underline, 1);
    // Text outside a link carries -1; otherwise the number is an index into the document's links.
    EXPECT_EQ(items[1]->link, -1);
}

// The "app:" prefix matches in any case, but the name keeps its own spelling: "APP:Run" gives
// "Run". Quotes are removed around the whole target or around the name alone. "apps:x" shows that
// the colon must follow directly.
TEST(RichTextLinks, CommandTargets) {
    const struct {
        const char *target;
        std::optional<QString> name;
    } cases[] = {
        {"app:RUN", QStringLiteral("RUN")}, {"\"APP:Run\"", QStringLiteral("Run")},
        {"App:\"x\"", QStringLiteral("x")}, {"http://host/page.htm", std::nullopt},
        {"apps:x", std::nullopt},           {"", std::nullopt},
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(richtext::commandName(QString::fromLatin1(entry.target)), entry.name) << entry.target;
    }
}

namespace {

// Plays the window that receives a link's command and records the message and parameter of each
// one.
class CommandTarget : public QObject {
public:
    bool event(QEvent *event) override {
        // The type has to be checked before the cast, because the static cast itself verifies
        // nothing. Other events go on to the base class.
        if (event->type() == CAppCommandEvent::eventType()) {
            const auto *command = static_cast<CAppCommandEvent *>(event);
            received.emplace_back(command->message(), command->parameter());
            return true;
        }
        return QObject::event(event);
    }
    std::vector<std::pair<int, int>> received;
};

class RichTextLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        label.resize(300, 60);
        // Replaces the opening of external targets by a record, so a click in a test starts no
        // other program. Returning true reports the target as opened.
        label.setExternalOpener([this](const QString &target) {
            opened.push_back(target);
            return true;
        });
        label.show();
        // The tests click at positions taken from the layout, so they wait until the label is
        // really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    }
    // Gives the middle of a clickable area, in label coordinates. The index counts areas, not
    // links, because a link of several words has several. If it is too high, the expectation names
    // the problem and at() then throws.
    QPoint centreOfLink(int index) const {
        EXPECT_GT(static_cast<int>(label.layout().links.size()), index);
        return label.layout().links.at(static_cast<std::size_t>(index)).rect.center();
    }

    CRichTextLabel label;
    QStringList opened;
};

} // namespace

TEST_F(RichTextLabelTest, AppLinkSendsTheRegisteredMessageToItsWindow) {
    CommandTarget target;
    label.registerCommand(&target, 32868, 1, QStringLiteral("WM_APP_COMMAND_MORE_EXAMPLES"));
    // The link spells the name in small letters while it was registered in capitals, so this also
    // checks that names are matched without case.
    label.setText(QStringLiteral("<a href=\"app:wm_app_command_more_examples\"><u>More examples...</u></a>"));
    QTest::mouseClick(&label, Qt::LeftButton, {}, centreOfLink(0));
    EXPECT_EQ(target.received, (std::vector<std::pair<int, int>>{{32868, 1}}));

    // Outside the link nothing happens.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(295, 55));
    // The count is still the one from the first click, and the external opener was not used
    // either.
    EXPECT_EQ(target.received.size(), 1u);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RichTextLabelTest, CommandOfAWindowThatWentAwayIsDropped) {
    // Allocated on the heap so that it can be deleted between registration and click. The label
    // must notice that the receiver is gone, and must not pass the link to the external opener
    // instead.
    auto *target = new CommandTarget;
    label.registerCommand(target, 32868, 1, QStringLiteral("GONE"));
    delete target;
    label.setText(QStringLiteral("<a href=app:GONE>x</a>"));
    QTest::mouseClick(&label, Qt::LeftButton, {}, centreOfLink(0));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RichTextLabelTest, OtherTargetsGoToTheDesktopHandler) {
    label.setText(QStringLiteral("see <a href=\"https://host.invalid/page.htm\">the page</a>"));
    ASSERT_EQ(label.layout().links.size(), 2u); // one area per word
    QTest::mouseClick(&label, Qt::LeftButton, {}, centreOfLink(1));
    // Clicking the second word opens the same target as the link as a whole, and it arrives
    // without the quotes that the parser keeps.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://host.invalid/page.htm")});
}

TEST_F(RichTextLabelTest, WrapsWordsToTheWidthAndDropsLinesBelowTheBox) {
    label.resize(120, 200);
    QString words;
    for (int i = 0; i < 40; ++i) words += QStringLiteral("word%1 ").arg(i);
    label.setText(words);
    const auto &layout = label.layout();
    ASSERT_FALSE(layout.fragments.empty());
    std::set<int> lines;
    for (const auto &fragment : layout.fragments) {
        // Fragments of one line share their top edge, so the set holds one entry per line, sorted
        // from top to bottom.
        lines.insert(fragment.rect.top());
        // Blanks at the end of a fragment are left out of the measurement, as they may reach past
        // the edge without being seen. The limit of 118 is the label's width of 120 less 2.
        QString inked = fragment.text.trimmed();
        EXPECT_LE(fragment.rect.left() + QFontMetrics(fragment.font).horizontalAdvance(inked), 118)
            << fragment.text.toStdString();
    }
    EXPECT_GT(lines.size(), 2u);
    const int lineHeight = QFontMetrics(label.font()).height();
    // The lowest line kept must fit completely: its top may be at most one line height above the
    // bottom edge at 200.
    EXPECT_LE(*lines.rbegin(), 200 - lineHeight);
    EXPECT_GT(layout.height, 200); // more was laid out than fits
    qttest::screenshot(&label, QStringLiteral("rich_text_wrap"));
}

TEST_F(RichTextLabelTest, StylesReachTheDrawnFragments) {
    label.setTextColour(QColor(120, 120, 190));
    label.setText(QStringLiteral("<b>bold</b> <font color=\"green\">green</font> plain"));
    // Fragments may carry blanks next to their word, so the text is trimmed first. The pointer
    // refers into the label's layout, so the text must not be changed while it is in use.
    auto find = [this](const char *text) -> const CRichTextLabel::Fragment * {
        for (const auto &fragment : label.layout().fragments) {
            if (fragment.text.trimmed() == QLatin1String(text)) return &fragment;
        }
        return nullptr;
    };
    const auto *bold = find("bold");
    const auto *green = find("green");
    const auto *rest = find("plain");
    ASSERT_TRUE(bold && green && rest);
    EXPECT_EQ(bold->font.weight(), QFont::Bold);
    EXPECT_EQ(bold->colour, QColor(120, 120, 190));
    // The font tag wins over the label's own colour, and "green" is the HTML value 0,128,0. The
    // words before and after it keep 120,120,190.
    EXPECT_EQ(green->colour, QColor(0, 128, 0));
    EXPECT_EQ(rest->font.weight(), QFont::Normal);
    EXPECT_EQ(rest->colour, QColor(120, 120, 190));
    // One line: the words follow each other left to right.
    EXPECT_LT(bold->rect.right(), green->rect.left());
    EXPECT_EQ(bold->rect.top(), rest->rect.top());
}
