include("${CMAKE_CURRENT_LIST_DIR}/ZyrcamHostHeaders.cmake")
zyrcam_host_header_target(nlohmann_json::nlohmann_json nlohmann)
