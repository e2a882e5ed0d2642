#include "ui/texts/Texts.h"

Texts& texts()
{
    static Texts catalogue;
    return catalogue;
}
