# SPDX-License-Identifier: BSD-3-Clause
# What examples/cpp/main.cpp prints, however it was built: `expected`.
file(STRINGS ${SOURCE_DIR}/CMakeLists.txt project_line REGEX "^project\\(ltisim VERSION")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${project_line}")
set(expected "ltisim ${version}
lagsim X: 0 0 0.3934693402873666 0.7768698398515701 0.9179150013761012
odesim y: 0 1.5 6
lagsim: argument 5 (h) must be a positive finite base step: -0.5 given (lagsim:value)
")
