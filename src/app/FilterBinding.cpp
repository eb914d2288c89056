#include "app/FilterBinding.h"

#include <array>

#include "adt/QzADT.h"
#include "app/Glue.h"
#include "app/LazyRow.h"
#include "expr/QziValues.h"
#include "platform/Convert.h"
#include "platform/Text.h"

namespace qz {

namespace {

// What a name of the filter was found to stand for, kept in its node's binding slot so that
// the names are compared with the fields once, not for every record. Field indexes are 0 or
// more.
constexpr int32_t kBoundToNoField = -2;
// No field, no call of SUBSTITUTE, nothing to strip: the name's value is its own text, which
// it arrives with.
constexpr int32_t kBoundToItsText = -3;

// A value as text for the handler: empty for Null, otherwise the standard conversion.
std::string HandlerText(const Variant& v) {
    if (v.IsNull()) return {};
    if (v.Type() == varString) return v.StringValue();
    return VarToText(v);
}

}  // namespace

bool StripEnclosing(char opening, char closing, std::string& text) {
    if (text.empty() || text.front() != opening || text.back() != closing) return false;
    if (text.size() == 1) {
        text.clear();
    } else {
        text.erase(text.size() - 1, 1);
        text.erase(0, 1);
    }
    return true;
}

void NextListItem(char separator, std::string& list, std::string& item) {
    const size_t at = list.find(separator);
    if (at == std::string::npos) {
        item = std::move(list);
        list.clear();
    } else {
        item.assign(list, 0, at);
        list.erase(0, at + 1);
    }
    item.resize(TrimControlRight(item).size());
}

bool TRunGlue::FilterHolds(const std::string& text) {
    if (!filter_ || filter_->Text() != text) CompileFilter(text);
    return ToBoolean(filter_->EvaluateCompiledValue());
}

bool TRunGlue::FilterHoldsForRecord() {
    if (!filter_) CompileFilter(FilterText);
    return ToBoolean(filter_->EvaluateCompiledValue());
}

bool TRunGlue::FilterRunsOnAnyThread() {
    if (FilterText.empty()) return true;
    try {
        if (!filter_) CompileFilter(FilterText);
        return !filter_->DrawsInOrder();
    } catch (const std::exception&) {
        return false;
    }
}

void TRunGlue::CompileFilter(const std::string& text) {
    filter_ = std::make_unique<TQziParser>();
    filter_->OnEvaluate = [this](TQziParser& sender, std::string_view eval, const TArgumentSlots& args, int argCount,
                                 bool isChild, Variant& value, bool& done) {
        HandleEvaluate(sender, eval, args, argCount, isChild, value, done);
    };
    if (!FilterGeneralPath) {
        if (!recordNames_) recordNames_ = std::make_unique<TRecordNames>(*this);
        filter_->SetBoundNames(recordNames_.get());
    }
    filter_->SetText(text);
}

Variant TRunGlue::EvaluateFilter(const std::string& text) {
    if (!filter_ || filter_->Text() != text) CompileFilter(text);
    Variant value;
    filter_->EvaluateCompiled(value);
    return value;
}

int32_t TRunGlue::FieldIndexOf(const std::string& upperName) const {
    if (!Reader) return -1;
    for (int32_t i = 0; i < Reader->FieldCount(); ++i) {
        if (AsciiUpperCase(Reader->FieldName(i)) == upperName) return i;
    }
    return -1;
}

int32_t TRunGlue::NameBindingOf(const Variant& value, bool plainText, bool stripped) const {
    const int32_t field = FieldIndexOf(AsciiUpperCase(HandlerText(value)));
    if (field >= 0) return field;
    if (plainText && !stripped && !value.StringValue().empty() && AsciiUpperCase(value.StringValue()) != "SUBSTITUTE")
        return kBoundToItsText;
    return kBoundToNoField;
}

void TRunGlue::HandleEvaluate(TQziParser& sender, std::string_view, const TArgumentSlots& args, int argCount, bool,
                        Variant& value, bool& done) {
    done = (argCount == 0);
    // A name evaluated before: a node's name arrives as the same text at every evaluation, so
    // its binding tells at once what the steps below would find again.
    int32_t& binding = sender.NameBinding();
    if (binding >= 0) {
        done = true;
        AssignFieldValue(*this, binding, value);
        return;
    }
    if (binding == kBoundToItsText) return;

    const bool plainText = value.Type() == varString;
    bool stripped = false;
    if (value.IsText()) {
        std::string name = HandlerText(value);
        if (!name.empty()) {
            stripped = StripEnclosing('[', ']', name);
            const bool quoted = StripEnclosing('"', '"', name);
            value.SetString(name);
            if (quoted) return;  // a double-quoted text stands for itself
        }
    }

    if (binding == kNameUnbound) binding = NameBindingOf(value, plainText, stripped);
    if (binding >= 0) {
        done = true;
        AssignFieldValue(*this, binding, value);
        return;
    }

    if (argCount >= 3 && AsciiUpperCase(HandlerText(value)) == "SUBSTITUTE") {
        value.SetNull();
        std::string firstList = HandlerText(args[1]);
        if (!firstList.empty()) {
            std::string secondList = HandlerText(args[2]);
            const std::string wanted = HandlerText(args[0]);
            std::string first, second;
            while (!firstList.empty()) {
                NextListItem(';', firstList, first);
                NextListItem(';', secondList, second);
                if (first == wanted) {
                    value.SetString(second);
                    break;
                }
            }
        }
    }
    if (HandlerText(value).empty()) value.SetNull();
}

// The handler's first evaluation of a name, without the record: the steps of HandleEvaluate
// that decide what the name stands for. Names the handler does not bind for good (SUBSTITUTE,
// bracketed twice, empty) stay with the handler.
TNameBinding TRecordNames::BindName(std::string_view arrived) {
    TNameBinding binding;
    std::string name(arrived);
    bool stripped = false;
    if (!name.empty()) {
        stripped = StripEnclosing('[', ']', name);
        if (StripEnclosing('"', '"', name)) {
            binding.Kind = TNameBinding::TKind::Unclaimed;  // a double-quoted text stands for itself
            binding.Text = std::move(name);
            return binding;
        }
    }
    const int32_t bound = glue_.NameBindingOf(Variant::String(name), true, stripped);
    if (bound >= 0) {
        binding.Kind = TNameBinding::TKind::Field;
        binding.Field = bound;
    } else if (bound == kBoundToItsText) {
        binding.Kind = TNameBinding::TKind::Unclaimed;
        binding.Text = std::move(name);
    }
    return binding;
}

const Variant& TRecordNames::FieldValue(int32_t field) {
    static const Variant kNull = Variant::Null();
    static const Variant kTrueText = Variant::String("1");
    static const Variant kFalseText = Variant::String("0");
    const TQziCell* cell = glue_.RowBuffer ? ReadyCell(glue_.Reader, *glue_.RowBuffer, field) : nullptr;
    if (cell == nullptr) return kNull;
    if (cell->Value.Type() == varBoolean) return cell->Value.BooleanValue() ? kTrueText : kFalseText;
    return cell->Value;
}

}  // namespace qz
