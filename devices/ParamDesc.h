#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>

// Room for the longest display text of any parameter and its terminating zero.
constexpr int HxValueTextSize = 10;

/// A static, read-only descriptor of one effect parameter. The value of a
/// parameter indexes valueTexts, which always holds max + 1 texts.
struct ParamDesc
{
    // Six display characters followed by two zero bytes.
    char name[8];
    const char (*valueTexts)[HxValueTextSize];
    unsigned max;
    unsigned controller;
    void (*callback)();

    QString displayName() const;
    unsigned valueCount() const { return max + 1; }
    /// The text shown for a value; an empty text, with a log line, for a value
    /// outside 0..max, as may arrive from a preset or the pedal.
    QString valueText(int value) const;
    QStringList valueTextList() const;
};

/// The callback every descriptor carries.
void noParamCallback();

/// A descriptor whose maximum follows from its list of texts, so the two can
/// never disagree. The name must have exactly six characters.
template <std::size_t N>
constexpr ParamDesc makeParam(const char (&name)[7], const char (&texts)[N][HxValueTextSize],
                              unsigned controller)
{
    static_assert(N > 0, "a parameter has at least one value");
    ParamDesc d{};
    for (int i = 0; i < 6; ++i) {
        d.name[i] = name[i];
    }
    d.valueTexts = texts;
    d.max = static_cast<unsigned>(N - 1);
    d.controller = controller;
    d.callback = &noParamCallback;
    return d;
}
