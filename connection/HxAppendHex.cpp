/*
 * Builds a longer message by parsing the hex text and joining its bytes behind the given one.
 */
#include "connection/HxAppendHex.h"

HxMidiData appendHex(const HxMidiData& md, const char* hexText)
{
    return HxMidiData::concatMidiData(md, HxMidiData(hexText).bytes());
}
