/*
 * Fixed failure texts for the Muralix content commands. Callers append a suffix straight after the
 * text, as in cannot_read_file + error, so most texts end in ": ". Since they are const char*,
 * joining two of them needs one to be turned into a std::string first.
 */
#pragma once
// Texts of the Muralix content commands' failures, shown to the operator word for word.
// Most are followed by a path, a name or the system's error text.

namespace quorix::muralix::messages {

inline constexpr const char* invalid_folder = "Invalid folder: ";  // + folder
inline constexpr const char* invalid_subfolder = "Invalid subfolder";
inline constexpr const char* invalid_subfolder_name = "Invalid subfolder name";
inline constexpr const char* invalid_filename = "Invalid filename";
// Given by remove_listed_file when the entry's canonical parent is not the canonical folder.
inline constexpr const char* path_traversal = "Path traversal detected";
inline constexpr const char* cannot_read_directory = "Cannot read directory: ";
inline constexpr const char* cannot_create_subfolder = "Cannot create subfolder: ";
// Used by delete_camera_photo with the folder-opening error and by remove_listed_file with the
// canonicalization error.
inline constexpr const char* directory_not_found = "Directory not found: ";
inline constexpr const char* filter_not_found = "Filter not found: ";  // + error (delete) or old name (rename)
inline constexpr const char* cannot_delete_filter = "Cannot delete filter: ";
inline constexpr const char* filter_exists = "A filter with this name already exists";
inline constexpr const char* cannot_rename_filter = "Cannot rename filter: ";
inline constexpr const char* cannot_create_directory = "Cannot create directory: ";
// export_to_usb gives this with the path as given when the source is not a regular file; a link is
// refused too, because its status is not followed.
inline constexpr const char* not_a_file = "Not a file: ";                // + path
inline constexpr const char* not_an_image = "Not an image: ";            // + path
inline constexpr const char* invalid_file_name = "Invalid file name: ";  // + path
// In export_to_usb: the source file's name, then ": ", then copy_under_free_name's error.
inline constexpr const char* cannot_copy = "Cannot copy ";               // + path or name + ": " + error
// remove_listed_file gives this when nothing has the name, or when the entry cannot be
// canonicalized.
inline constexpr const char* file_not_found = "File not found: ";        // + filename
inline constexpr const char* cannot_delete_file = "Cannot delete file: ";
inline constexpr const char* cannot_create_defaults_dir = "Cannot create defaults dir: ";
inline constexpr const char* cannot_read_source_dir = "Cannot read source dir: ";
inline constexpr const char* cannot_backup_file = "Cannot backup file: ";
inline constexpr const char* no_defaults_backup = "No defaults backup found";
inline constexpr const char* cannot_read_content_dir = "Cannot read content dir: ";
inline constexpr const char* cannot_remove_file = "Cannot remove file: ";
inline constexpr const char* cannot_create_content_dir = "Cannot create content dir: ";
inline constexpr const char* cannot_read_defaults_dir = "Cannot read defaults dir: ";
inline constexpr const char* cannot_restore_file = "Cannot restore file: ";
// Has no suffix; used for both an image read and a camera delete with the wrong extension.
inline constexpr const char* not_an_image_file = "Not an image file";
inline constexpr const char* cannot_read_file = "Cannot read file: ";
// Has no suffix: read_camera_path gives it when the settings file is absent.
inline constexpr const char* settings_missing = "GlobalSettings.json introuvable";
inline constexpr const char* settings_unreadable = "Lecture GlobalSettings.json : ";
inline constexpr const char* settings_unparsable = "Parse GlobalSettings.json : ";
inline constexpr const char* camera_path_missing = "CameraPicturesPath introuvable";
// delete_camera_photo gives this when the settings name no folder or a different one.
inline constexpr const char* not_camera_folder = "Not the camera folder: ";  // + folder

// Followed by the process runner's error when wmic cannot be run.
inline constexpr const char* wmic_failed = "Failed to run wmic: ";
// Followed by the drive path text exactly as the command received it.
inline constexpr const char* drive_not_found = "Drive not found: ";  // + drive path
inline constexpr const char* cannot_create_export_folder = "Cannot create export folder: ";
// In export_to_usb, for a source whose file name is empty or is not valid UTF-8.
inline constexpr const char* invalid_name = "Invalid name: ";  // + path

// Joins the errors of an import or export in which nothing was copied.
inline constexpr const char* error_separator = "; ";

}  // namespace quorix::muralix::messages
