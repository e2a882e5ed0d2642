#include "ui/texts/TextsResource.h"

#include "KestrelonBinaryData.h"

namespace TextsResource
{
const BinaryObject& get()
{
    static const BinaryObject resource{ "texts.txt",
                                        KestrelonBinaryData::texts_txt,
                                        KestrelonBinaryData::texts_txtSize };
    return resource;
}
} // namespace TextsResource
