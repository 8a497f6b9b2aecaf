# COIN-OR CLP (continuous) and CBC (integer), found through pkg-config: cbc.pc pulls in the whole
# chain (Cgl, OsiClp, Clp, CoinUtils). Exposed as the target Orvanta::coin.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORVANTA_COIN REQUIRED IMPORTED_TARGET cbc osi-clp clp coinutils)
add_library(Orvanta::coin INTERFACE IMPORTED)
set_target_properties(Orvanta::coin PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::ORVANTA_COIN)
