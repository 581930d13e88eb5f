// What the console does alike on every platform: lines from standard input.
#include "console.h"
#include "secure_wipe.h"

#include <cstdio>

namespace kvcli {

void Console::stripLineEnd(std::string* line)
{
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r'))
        line->pop_back();
}

bool Console::readLine(std::string* line)
{
    // The line may be a password: no copy of it is left behind as it grows.
    kvwipe::wipe(*line);
    int c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        kvwipe::appendWiping(*line, static_cast<char>(c));
    }
    stripLineEnd(line);
    return any;
}

}  // namespace kvcli
