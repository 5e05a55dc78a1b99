/*
 * Implements two spin boxes that keep what was typed and interpret it when asked. The number box
 * reads its value from the text and leaves range checks to numberInRange() and stepping; the
 * reference box steps through a given set of characters and remembers its position there.
 */
#include "configurator/spin_boxes.h"

#include <QLineEdit>

CNumberSpinBox::CNumberSpinBox(QWidget *parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void CNumberSpinBox::setRange(int minimum, int maximum) {
    // Sorting the bounds keeps the later clamps valid. Text already entered is not adjusted.
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
    update();
}

void CNumberSpinBox::setNumber(int number) {
    lineEdit()->setText(QString::number(number));
    update();
}

std::optional<int> CNumberSpinBox::number() const {
    bool ok = false;
    // Empty text, non-numbers and values too large for int give no number.
    const int value = lineEdit()->text().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<int> CNumberSpinBox::numberInRange() const {
    const std::optional<int> value = number();
    if (!value || *value < m_minimum || *value > m_maximum) return std::nullopt;
    return value;
}

void CNumberSpinBox::stepBy(int steps) {
    const long long span = static_cast<long long>(m_maximum) - m_minimum + 1;
    long long value = std::clamp<long long>(number().value_or(m_minimum), m_minimum, m_maximum) + steps;
    if (wrapping()) {
        // The remainder can be negative, hence the added span. For 1 to 99, a step up from 99
        // gives 1 and a step down from 1 gives 99.
        value = ((value - m_minimum) % span + span) % span + m_minimum;
    } else {
        value = std::clamp<long long>(value, m_minimum, m_maximum);
    }
    setNumber(static_cast<int>(value));
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled CNumberSpinBox::stepEnabled() const {
    if (wrapping()) return StepUpEnabled | StepDownEnabled;
    const int value = number().value_or(m_minimum);
    StepEnabled enabled = StepNone;
    if (value < m_maximum) enabled |= StepUpEnabled;
    if (value > m_minimum) enabled |= StepDownEnabled;
    return enabled;
}

CReferenceSpinBox::CReferenceSpinBox(QWidget *parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setWrapping(true);
    lineEdit()->setMaxLength(1);
    setAlignment(Qt::AlignCenter);
}

// Keeps a view, so the characters must outlive this box.
void CReferenceSpinBox::setCharacters(std::string_view characters) { m_characters = characters; }

void CReferenceSpinBox::setCharacter(char c) {
    const std::size_t index = m_characters.find(c);
    // A character outside the set is shown, but the position stays.
    if (c != '\0' && index != std::string_view::npos) m_position = static_cast<int>(index);
    lineEdit()->setText(c == '\0' ? QString() : QString(QChar::fromLatin1(c)));
}

char CReferenceSpinBox::character() const {
    const QString text = lineEdit()->text();
    return text.isEmpty() ? '\0' : text.front().toLatin1();
}

void CReferenceSpinBox::stepBy(int steps) {
    // An empty set would mean a remainder by zero below.
    if (m_characters.empty()) return;
    // A typed character of the set moves the position there first.
    const char typed = character();
    const std::size_t index = typed == '\0' ? std::string_view::npos : m_characters.find(typed);
    if (index != std::string_view::npos) m_position = static_cast<int>(index);
    const int count = static_cast<int>(m_characters.size());
    // With "ABC", a step up from C gives A, and a step down from A gives C.
    m_position = ((m_position + steps) % count + count) % count;
    lineEdit()->setText(QString(QChar::fromLatin1(m_characters[static_cast<std::size_t>(m_position)])));
    lineEdit()->selectAll();
}
