# quessa: pin models built from arbitrary device information trees, pads and chip data (trusted
# device data: the model's fatal internal errors are accepted ends).
suite_fuzz(quessa_pin_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quessa_pin_model_fuzz.cpp
  LINK quessa_objects ashwentil tollandry tamselt kelmarsk moltarn)
