/*
 * Turns a decoder's failure message into a thrown EGraphicCompression, never returning.
 */
#include "codecs/decoder.h"

void RaiseCompressionError(const std::string& message)
{
    throw EGraphicCompression(message);
}
