// The entry point of K4RKVT.
#include "app/flow/main_flow.h"

int main(int argc, char* argv[])
{
    return MainFlow(argc, argv);
}
