// The mark-up of the rich text labels, parsed into a model that says, for every piece of
// text, how it is to be drawn. No widgets here: the label lays the model out and paints it.
//
// Mark-up: tags compare without regard to case; unknown tags are plain text.
//   <B> <I> <U> <STRIKE>          counters, each closing tag counts down (never below 0)
//   <BIG> <SMALL>                  font one pixel larger / smaller, the closing tag undoes it
//   <SUB> <SUP>                    drawn half a line lower / higher while the counter is up
//   <FONT COLOR= BGCOLOR= FACE= SIZE=>   values in double quotes; SIZE makes the font that
//                                  many pixels larger; </FONT> returns to the base colours,
//                                  face and size (there is no nesting)
//   <CODE>                         "Courier New" until </FONT> or </CODE>
//   <A HREF=target> ... </A>       the runs between are a link to the target
//   <BR>                           line break (a line feed in the text breaks as well)
//   <HR> <HR SIZE=n>               a rule across the label, n pixels thick (default 2)
// Entities (&lt; &gt; &amp; ...) are escaped to 0x01 and a code before tags are looked for, so
// an escaped "<" never opens a tag.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace richtext {

struct Entity {
    std::string_view name; // with '&' and ';'
    char16_t character;    // the Windows-1252 character it stands for, as Unicode
};
inline constexpr int kEntityCount = 13;
extern const std::array<Entity, kEntityCount> kEntities;
inline constexpr QChar kEscape = QChar(0x01);
// Entity i is escaped as kEscape and the character of code kFirstEntityCode + i.
inline constexpr int kFirstEntityCode = 2;

// Every entity of the table replaced by its escape pair; stray 0x01 characters are dropped.
QString escapeEntities(const QString &text);
// Escape pairs turned back into their characters.
QString unescapeEntities(const QString &text);

struct NamedColour {
    std::string_view name;
    QRgb value;
};
// The 140 colour names of HTML with their standard values.
const std::vector<NamedColour> &namedColours();
std::optional<QColor> colourByName(const QString &name);
// "r,g,b" (a missing part counts as 0), "#rrggbb" (exactly seven characters) or a colour
// name; anything else is black.
QColor parseColour(const QString &colourText);

struct Style {
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strikeOut = 0;
    int subscript = 0;
    int superscript = 0;
    int sizeSteps = 0;                      // <BIG> minus <SMALL>
    int sizeIncrease = 0;                   // pixels added by <FONT SIZE>
    std::optional<QColor> textColour;       // none: the label's text colour
    std::optional<QColor> backgroundColour; // none: no fill of its own
    QString face;                           // empty: the label's font
    bool operator==(const Style &) const = default;
};

struct Item {
    enum class Kind { Text, LineBreak, Rule };
    Kind kind = Kind::Text;
    QString text;     // Text: the characters to draw, entities resolved
    Style style;      // the state it is drawn in (a rule takes its colour)
    int link = -1;    // Text: index into Document::links, -1 when not a link
    int ruleSize = 2; // Rule: pen width in pixels
};

struct Document {
    std::vector<Item> items;
    QStringList links; // the targets, as written after HREF=
};

Document parse(const QString &markup);

// A link target that names a command of the program ("app:NAME", also in double quotes):
// the name; nothing for any other target.
std::optional<QString> commandName(const QString &target);

} // namespace richtext
