// Motion scripts that ask for far more records than their text holds.
#pragma once

#include <string>

namespace hostile {

// "SCRIPT NUM_MODEL = <models>" and nothing after it: every part model
// would be made from a name that is not there.
std::string MotionModelsWithoutNames(int models);

// A figure of `parts` parts, each with its part block, then one motion set
// asking for `keys` keys whose text is not there: keys × parts records
// from the text of the parts alone.
std::string MotionKeysWithoutText(int parts, int keys);

// A well-formed script of `parts` parts and models with `sets` motion sets
// of `keys` keys each, every key giving every part its values.
std::string MotionWellFormed(int parts, int keys, int sets);

}  // namespace hostile
