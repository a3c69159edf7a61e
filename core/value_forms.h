#pragma once
// The texts one value can be shown in, from the most digits to the fewest.
// Each form is rounded once, from the value itself: a place too narrow for
// the first form shows the same value with fewer decimals (or in exponent
// form), never a text whose digits were cut or rounded a second time, and
// every form keeps its unit.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/text.h"

namespace core {

class ValueForms {
  public:
    ValueForms() = default;
    // A text with no shorter form (a name, a caption).
    explicit ValueForms(Text only);
    // `forms` from the most digits to the fewest; an empty list has the one
    // empty form.
    explicit ValueForms(std::vector<Text> forms);

    const Text& Longest() const { return forms_.front(); }
    const std::vector<Text>& All() const { return forms_; }
    // Every form between `before` and `after` ("Ref Level\n" + the level).
    ValueForms Around(const Text& before, const Text& after) const;
    // The first form that `fits` accepts; the shortest when none does.
    const Text& FirstFitting(const std::function<bool(const Text&)>& fits) const;

    bool operator==(const ValueForms&) const = default;

  private:
    std::vector<Text> forms_{Text()};
};

}  // namespace core

// A frequency as FormatValue shows it (without fixed decimals), then rounded
// to each fewer decimal of its unit, down to none.
core::ValueForms FrequencyForms(uint64_t hertz, bool with_unit);
// The same from FormatValue's form with `decimals` fixed decimals.
core::ValueForms FrequencyForms(uint64_t hertz, bool with_unit, uint32_t decimals);
// A level as FormatLevel shows it (trimmed, on one line), then with each
// fewer decimal. A watt or volt level that its decade cannot show in fixed
// notation (a millionfold of it or more, or below half a thousandth) reads
// in exponent form ("1.000e-10 fW"), and a shorter exponent form follows a
// fixed one where it is shorter; a negative level is its sign and the forms
// of its magnitude.
core::ValueForms LevelForms(double value, uint32_t unit, bool with_unit, bool blank_before_unit);
// A level given in a watt or volt decade in the decade of its own size
// (ToOwnDecade), as LevelForms shows it there: a level below 1 even in
// femtowatts (femtovolts) reads in exponent form with its digits, never as 0
// unless it is 0. A negative value, the difference of two linear levels, is its sign and
// the forms of its magnitude. Levels of other units: LevelForms.
core::ValueForms LevelFormsInOwnDecade(double value, uint32_t unit, bool with_unit,
                                       bool blank_before_unit);
// The difference of two levels given in `unit`, with its sign ("+" or "-";
// none on a form that reads as zero) and the unit of a difference: dB for the
// decibel units (dBm, dBµV, dBmV, dBV and the field strengths), with their
// digits; a watt or volt difference in the decade of its own size; any other
// unit its own.
core::ValueForms LevelDifferenceForms(double difference, uint32_t unit, bool blank_before_unit);
// The longest forms of the two above.
core::Text FormatLevelInOwnDecade(double value, uint32_t unit, bool with_unit,
                                  bool blank_before_unit);
core::Text FormatLevelDifference(double difference, uint32_t unit, bool blank_before_unit);
// A frequency whose first text is `first` (FormatValue's or another form
// of `hertz` in its unit), then rounded to each fewer decimal of that text.
core::ValueForms FrequencyFormsFrom(core::Text first, uint64_t hertz, bool with_unit);

// The texts of frequencies shown side by side in one row (start, span,
// centre, stop), level by level from the most digits to the fewest: every
// text of a level has the same resolution in hertz, each value rounded once
// from itself in its own unit. The first level shows every value whole; the
// last is the coarsest at which values that differ still read differently.
std::vector<std::vector<core::Text>> FrequencyRowForms(std::span<const uint64_t> hertz,
                                                       bool with_unit);
