/*
 * Answers each read by raising EInvalidGraphic, with stream and bitmap untouched.
 */
#include "platform/bitmap.h"
#include "platform/bitmap_file.h"
#include "platform/exceptions.h"
#include "platform/messages.h"

void ReadBitmapFile(TStream&, TBitmap&)
{
    throw EInvalidGraphic(SInvalidBitmap);
}
