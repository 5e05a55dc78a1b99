// The edit-and-up-down pairs of the dialogs. The edit takes any typed text (the dialog checks
// it on OK); the arrows step within the range, wrapping around when asked to.
#pragma once

#include <QAbstractSpinBox>
#include <optional>
#include <string_view>

class CNumberSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CNumberSpinBox(QWidget *parent = nullptr);

    void setRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // Shows the number.
    void setNumber(int number);
    // The edit's text as a decimal integer (blanks around it allowed); nothing otherwise.
    std::optional<int> number() const;
    // The number when it is an integer within the range.
    std::optional<int> numberInRange() const;

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_minimum = 0;
    int m_maximum = 99;
};

// Steps through a set of characters (the reference characters); the edit holds one
// character.
class CReferenceSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CReferenceSpinBox(QWidget *parent = nullptr);

    void setCharacters(std::string_view characters);
    // Shows the character; the position follows it when it is in the set.
    void setCharacter(char c);
    // The first character of the edit; the zero character when it is empty.
    char character() const;
    int position() const { return m_position; }

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    std::string_view m_characters;
    int m_position = 0;
};
