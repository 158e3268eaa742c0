/*
 * Lets a line edit take text of practically any length and strips line breaks through a validator
 * that alters its input and never rejects it.
 */
#include "windows/OneLineField.h"

#include "page/SalesPage.h"

#include <QLineEdit>
#include <QValidator>

#include <limits>

namespace {

class LineBreakRemover : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        const qsizetype breaks = input.size() - pagewright::withoutLineBreaks(input).size();
        if (breaks > 0) {
            // Only breaks left of the cursor move it: "ab\ncd" with the cursor at 4 becomes "abcd"
            // with the cursor at 3.
            const qsizetype before = pos - pagewright::withoutLineBreaks(input.left(pos)).size();
            input = pagewright::withoutLineBreaks(input);
            pos -= int(before);
        }
        return Acceptable;
    }
};

} // namespace

void makeOneLineField(QLineEdit *field)
{
    field->setMaxLength(std::numeric_limits<int>::max());
    // The field is the validator's parent and deletes it.
    field->setValidator(new LineBreakRemover(field));
}
