# The passband and tuning markers over the spectrum picture. Only the
# receiver's state header is needed, not the receiver itself.
add_library(zerbin_markers STATIC
  markers.cpp
  markers.h
)
target_include_directories(zerbin_markers PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zerbin_markers PUBLIC zerbin_canvas_api zerbin_rounding)
