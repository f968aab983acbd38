#pragma once

/// Registers the built-in resources of this library: the preset banks
/// ":/res/presets/drevon_up_1v43.syx", ":/res/presets/kel_up_1v08.syx" and
/// ":/res/presets/ostrel_up_1v11.syx" (200, 200 and 300 presets) and the
/// default collection ":/res/collection_file/default.vlmproj" holding the
/// three banks as factory collections. Resources of
/// a static library are not registered on their own, so the program calls
/// this once at start-up, before it reads any of them; further calls do nothing.
void initPresetBankResources();
