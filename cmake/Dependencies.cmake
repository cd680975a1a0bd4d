# Every library comes from Debian's packages (scripts/install-deps); nothing
# is downloaded at build time.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(pugixml REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(glm REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

if(S3D_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(S3D_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
