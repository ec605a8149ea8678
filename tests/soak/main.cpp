#include "tests/soak/networknamespace.h"
#include "tests/soak/soakoptions.h"
#include "tests/soak/soakrun.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    const soak::ParsedOptions parsed = soak::parseOptions(argc, argv);
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), stderr);
        return 2;
    }
    // Before any thread starts, so that every thread of the run is in the namespace.
    const bool isolated = soak::enterOwnNetworkNamespace();
    QApplication application(argc, argv);
    return soak::runSoak(*parsed.options, isolated);
}
