include("${CMAKE_CURRENT_LIST_DIR}/ZyrcamHostHeaders.cmake")
zyrcam_host_header_target(CLI11::CLI11 CLI)
