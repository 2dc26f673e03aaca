// Leaving the declaration window, asked from its menus, its page keys and the grids.
#pragma once

namespace kv {

// Leave request of the declaration window: 17 end (asks), 111 leave and save, 112 leave
// without saving (asks). A protected status asks first whether to lift it.
void SAI_DA_DEC(int request);

}  // namespace kv
