#include "ui/texts/TextsResource.h"

#include "resources/Resources.h"

namespace TextsResource
{
const BinaryObject& get()
{
    return Resources::texts_txt;
}
} // namespace TextsResource
