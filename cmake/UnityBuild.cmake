# Files that are compiled on their own rather than in their target's batch:
# each defines a file-local name that another file of the same target also
# defines, which one batch cannot hold twice. Of every two files of a target
# that clash so, at least one is here, whichever batches the others fall in
# (a file added to a target moves the batches' bounds); the rest of a
# target's files, most of them, are compiled in its batches. Paths are from
# the source root.
set(CELVANE_UNITY_ALONE
    app/tests/app_language_switch_test.cpp
    app/tests/app_new_user_test.cpp
    dialogs/cable_list_dlg.cpp
    dialogs/channel_editor_dlg.cpp
    dialogs/dtf_wizard_dlg.cpp
    dialogs/info_dlg.cpp
    dialogs/list_box_dlg.cpp
    dialogs/mask_dialogs.cpp
    dialogs/picture_dlgs.cpp
    dialogs/quick_help_dlg.cpp
    dialogs/setup_sequence_dlg.cpp
    dialogs/tests/cable_list_test.cpp
    dialogs/tests/setting_list_test.cpp
    dialogs/text_entry_dlg.cpp
    dialogs/value_entry_dlg.cpp
    files/formats/list_files.cpp
    files/lists/antenna.cpp
    files/tests/calibration_file_test.cpp
    files/tests/crash_safety_test.cpp
    files/tests/setup_file_property_test.cpp
    instrument/measurement.cpp
    instrument/sensor_ports.cpp
    instrument/sensors/positions.cpp
    instrument/vna_measurements.cpp
    platform/window/tests/message_loop_test.cpp
    platform/window/tests/paint_test.cpp
    screens/audio_stream.cpp
    screens/measurement/file_copy.cpp
    screens/measurement/markers.cpp
    screens/measurement/menu_pages.cpp
    screens/measurement/threshold_lines.cpp
    screens/measurement/trace_files.cpp
    screens/measurement/trace_menus.cpp
    screens/measurement_apply.cpp
    screens/power/power_actions.cpp
    screens/power/power_meter_mode.cpp
    screens/power/power_pages.cpp
    screens/specan/specan_amplitude.cpp
    screens/specan/specan_bands.cpp
    screens/specan/specan_dispatch.cpp
    screens/specan/specan_functions.cpp
    screens/specan/specan_help.cpp
    screens/specan/specan_limits.cpp
    screens/specan/specan_mask_editor.cpp
    screens/specan/specan_results.cpp
    screens/specan/specan_sweep.cpp
    screens/specan/specan_time_functions.cpp
    screens/specan/specan_trace_files.cpp
    screens/sweep_data.cpp
    screens/system/setup_mode.cpp
    screens/system/tools_mode.cpp
    screens/tests/marker_screen_test.cpp
    screens/vna/vna_amplitude.cpp
    screens/vna/vna_bands.cpp
    screens/vna/vna_calibration.cpp
    screens/vna/vna_dispatch.cpp
    screens/vna/vna_pages.cpp
    screens/vna/vna_readouts.cpp
    screens/vna/vna_sweep.cpp
    sim/sensors/binary_sims.cpp
    widgets/readout_panel.cpp
)

# Every folder of the build, so that the property reaches the folder that
# defines the target using the file.
function(celvane_all_dirs out_var dir)
    set(dirs ${dir})
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        celvane_all_dirs(sub ${child})
        list(APPEND dirs ${sub})
    endforeach()
    set(${out_var} ${dirs} PARENT_SCOPE)
endfunction()

celvane_all_dirs(_celvane_dirs ${CMAKE_SOURCE_DIR})
foreach(file ${CELVANE_UNITY_ALONE})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${file} DIRECTORY ${_celvane_dirs}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
