// qmvcmd: the command-line processor.
#include "QMVCmdEntry.h"

int main(int argc, char** argv)
{
    return qmvcmdMain(argc, argv);
}
