// The banner's paragraph: word splitting, line filling, alignment and the "..." cut.
#include <gtest/gtest.h>

#include "configurator/widgets/banner_label.h"
#include "configurator/widgets/paragraph.h"
#include "tests/support/qt_environment.h"

namespace {

// Every character is one unit wide; trailing blanks count as well.
int units(const QString &text) { return static_cast<int>(text.size()); }

QStringList lineTexts(const std::vector<CParagraph::Line> &lines) {
    QStringList result;
    for (const auto &line : lines) result.push_back(line.text.trimmed());
    return result;
}

} // namespace

TEST(Paragraph, TextIsFlattenedIntoWordsWithTheirTrailingBlank) {
    CParagraph paragraph(QStringLiteral("First\r\nsecond   third\n\nfourth"));
    EXPECT_EQ(paragraph.words(), (QStringList{"First ", "second ", "third ", "fourth"}));
}

TEST(Paragraph, FillsLinesWhileTheyFit) {
    CParagraph paragraph(QStringLiteral("aaa bbb ccc ddd e"));
    const auto lines = paragraph.layout(8, 100, 10, units);
    EXPECT_EQ(lineTexts(lines), (QStringList{"aaa bbb", "ccc ddd", "e"}));
    EXPECT_EQ(lines[1].y, 10);
    EXPECT_EQ(lines[2].x, 2);
}

TEST(Paragraph, TheLastLineThatFitsIsCutWithDots) {
    CParagraph paragraph(QStringLiteral("aaa bbb ccc ddd eee fff"));
    // Room for two lines of 10 units.
    EXPECT_EQ(lineTexts(paragraph.layout(10, 25, 10, units)), (QStringList{"aaa bbb", "ccc ddd..."}));
    // Not even the first word of the last line fits with the mark: the mark alone.
    CParagraph wide(QStringLiteral("aaaaaaaaa bbbbbbbbb ccccccccc"));
    EXPECT_EQ(lineTexts(wide.layout(10, 10, 10, units)), (QStringList{"..."}));
    // Nothing fits into a box lower than a line.
    EXPECT_TRUE(paragraph.layout(10, 9, 10, units).empty());
}

TEST(Paragraph, AlignmentPlacesEachLine) {
    const struct {
        CParagraph::Alignment alignment;
        int x;
    } cases[] = {{CParagraph::Left, 2}, {CParagraph::Centre, (20 - 7) / 2 + 2}, {CParagraph::Right, 20 - 7 - 2}};
    for (const auto &entry : cases) {
        CParagraph paragraph(QStringLiteral("aaa bbb"), entry.alignment);
        const auto lines = paragraph.layout(20, 10, 10, units);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].x, entry.x) << entry.alignment;
    }
}

TEST(BannerLabel, LaysOutItsDescriptionInsideTheBanner) {
    CBannerLabel banner;
    banner.setTitle(QStringLiteral("KeloDriverConfigurator"));
    banner.setDescription(
        QStringLiteral("Kelo-Marten TMX family of PLC's. KELO OLAN or R4 Protocols via serial line, modem and TCP/IP "
                       "supported. Here You can set communication channels and define other specific driver "
                       "initialization settings."));
    banner.setLeftMargin(10);
    banner.setBackgroundColour(QColor(230, 225, 210));
    banner.setTextColour(QColor(100, 100, 100));
    banner.resize(420, 70);
    const auto lines = banner.descriptionLines();
    ASSERT_GE(lines.size(), 2u);
    // The box is too low for the whole text: the last line carries the cut mark.
    EXPECT_TRUE(lines.back().text.endsWith(QStringLiteral("..."))) << lines.back().text.toStdString();
    banner.resize(900, 120);
    EXPECT_FALSE(banner.descriptionLines().back().text.endsWith(QStringLiteral("...")));
    qttest::screenshot(&banner, QStringLiteral("banner"));
}
