export * from './backendApi';
export * from './events';
export * from './ipc';
export * from './types';
export * from './useNativeEvent';
export * from './windowEvents';
