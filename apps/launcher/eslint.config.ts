import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';
import { commands, events, upcomingCommands } from './src/commands';

// A command or event name written as a string escapes the typed table: its arguments,
// result and payload go unchecked, and a renamed command is missed.
const names = [...Object.keys(commands), ...Object.keys(upcomingCommands), ...Object.keys(events)];
const bareName = `/^(${names.join('|')})$/`;
const useTheTable = 'Name commands and events through `cmd` and `ev` of src/commands.ts, not as strings.';

export default defineConfig(
  { ignores: ['dist/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  {
    languageOptions: { globals: globals.browser },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      'react-hooks/exhaustive-deps': 'error',
      // The Library page loads from effects when the catalogue arrives or the offline flag
      // changes, and marks its cards as being checked at once: that is the synchronisation
      // with the back end and the server that effects are for, which this rule cannot tell
      // from state that could have been derived during render.
      'react-hooks/set-state-in-effect': 'off',
    },
  },
  {
    files: ['src/**'],
    ignores: ['src/commands.ts'],
    rules: {
      'no-restricted-syntax': [
        'error',
        { selector: `Literal[value=${bareName}]`, message: useTheTable },
        { selector: `TemplateElement[value.cooked=${bareName}]`, message: useTheTable },
      ],
    },
  },
  {
    files: ['*.config.ts', 'scripts/**'],
    languageOptions: { globals: globals.node },
  },
);
