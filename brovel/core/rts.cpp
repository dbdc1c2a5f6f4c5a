#include "brovel/core/rts.h"

namespace brovel {

TRTSState RTS{};

}  // namespace brovel
