#include "app/Quillex.h"

#include "app/CmdLineHelper.h"
#include "app/Converter.h"
#include "app/Options.h"

namespace qz {

int QuillexMain() {
    const int count = ParameterCount();
    if (count < 2) {
        PrintUsage();
        return 0;
    }
    TConversionSettings settings;
    for (int i = 1; i <= count; ++i) ApplyOption(ParameterAt(i), settings);

    TA glue;
    glue.FilterText = settings.FilterText;
    ConvertTable(glue, ParameterAt(1), ParameterAt(2), settings);
    return 0;
}

}  // namespace qz
