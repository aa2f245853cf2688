// Orthelin's entry point; the run itself is in orthelin_core.
#include "orthelin.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    return writeAndSignDescription();
}
