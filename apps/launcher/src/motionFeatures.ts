// The animation features, loaded after the first paint: the login page shows without them.
export { domAnimation as default } from 'motion/react';
