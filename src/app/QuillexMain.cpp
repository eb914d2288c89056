#include "app/Quillex.h"

#include "app/CmdLineHelper.h"
#include "app/Converter.h"
#include "app/Options.h"
#include "app/StandardTarget.h"
#include "app/TableInfo.h"
#include "app/TargetCheck.h"

namespace qz {

int QuillexMain() {
    const int count = ParameterCount();
    if (count < 2) {
        PrintUsage();
        return 0;
    }
    // With the target "-" the text goes to standard output: every message, an option's error
    // included, goes to standard error. So it does when standard output is the table itself.
    if (ParameterAt(2) == kStandardOutputTarget) PrepareStandardOutputTarget();
    KeepMessagesOffTheSource(ParameterAt(1));
    TConversionSettings settings;
    for (int i = 1; i <= count; ++i) ApplyOption(ParameterAt(i), settings);
    CompleteSettings(settings);

    if (settings.Info) {
        DescribeTable(ParameterAt(1), ParameterAt(2));
        return 0;
    }
    TA glue;
    glue.FilterText = settings.FilterText;
    ConvertTable(glue, ParameterAt(1), ParameterAt(2), settings);
    return 0;
}

}  // namespace qz
